/*
 * Builds the call-stack section as a table with address, module, unit, class, procedure and line
 * columns. IsShownEntry filters the entries. Whenever a shown entry leaves the previous shown
 * entry's thread group, a heading row naming the thread is inserted, so hidden entries never split
 * a group.
 */
#include "base/path_text.h"
#include "crashreport/machine/cpu_architecture.h"
#include "crashreport/report/call_stack_groups.h"
#include "crashreport/report/report_table.h"
#include "crashreport/report/report_text.h"

namespace hv {

std::string CallStackSectionText(const ReportInput& input) {
  const TCrashModuleOptions& options = *input.Options;
  const CallStackFlagSet flags = options.CallStackFlags();
  const int digits = AddressDigits(input.Architecture);
  std::vector<std::string> headers;
  // The six column titles are taken as consecutive CrashText values from kColumnAddress, and the
  // address column is at least one address wide.
  for (int i = 0; i < 6; ++i) headers.push_back(options.Text(CrashText::kColumnAddress + i));
  ReportTable table(std::move(headers), {static_cast<std::size_t>(digits)});

  static const TCrashStackList kNoEntries;
  // A null call stack yields a table with its headers and no rows.
  const TCrashStackList& entries = input.CallStack != nullptr ? *input.CallStack : kNoEntries;
  // The exception's thread is the group the list starts with.
  const std::size_t exception_group_end = ExceptionGroupEnd(entries);
  const TCrashDebugInfo* previous = nullptr;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TCrashDebugInfo& entry = entries[i];
    if (!IsShownEntry(entry, flags)) continue;
    if (previous == nullptr || !SameThreadGroup(*previous, entry)) {
      const CrashText kind = ThreadGroupKindText(entries, i, exception_group_end);
      // Every group after the first is set off by a separator, plus an empty row before a running
      // thread's group.
      if (previous != nullptr) {
        table.AddSeparatorRow();
        if (entry.Running != 0) table.AddEmptyRow();
      }
      table.AddHeadingRow(ThreadHeadingText(options, kind, entry.ThreadId, input.Threads));
      table.AddSeparatorRow();
    }
    previous = &entry;
    table.AddRow({AddressCellText(entry, digits),
                  entry.Module != nullptr ? FileNamePart(entry.Module->FileName) : "",
                  entry.UnitName, entry.ClassName, entry.ProcedureName,
                  LineCellText(entry, flags)});
  }
  return options.Text(CrashText::kCallStackInformation) + ":\r\n" + table.Text();
}

}  // namespace hv
