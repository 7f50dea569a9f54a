#include <algorithm>

#include "base/path_text.h"
#include "crashreport/report/report_table.h"
#include "crashreport/report/report_text.h"

namespace hv {
namespace {

bool IsShown(const TCrashDebugInfo& entry, std::uint8_t flags) {
  switch (entry.EntryKind) {
    case entry_kind::kSymbolTable: return true;
    case entry_kind::kExportName: return (flags & ShowExportNames) != 0;
    case entry_kind::kQualifiedExportName: return (flags & ShowPackageNames) != 0;
    default: return false;
  }
}

bool SameGroup(const TCrashDebugInfo& a, const TCrashDebugInfo& b) {
  return a.ThreadId == b.ThreadId && a.Running == b.Running;
}

std::string LineCell(const TCrashDebugInfo& entry, std::uint8_t flags) {
  if (entry.Line == 0) return {};
  std::string cell = std::to_string(entry.Line);
  if ((flags & ShowLineOffsets) != 0) cell += "[" + std::to_string(entry.LineOffset) + "]";
  return cell;
}

std::string HeadingText(const TCrashModuleOptions& options, int kind_text, std::uint32_t thread_id,
                        const TCrashThreadSummaries* threads) {
  const TCrashThreadSummary* thread = nullptr;
  if (threads != nullptr) {
    const auto found =
        std::find_if(threads->begin(), threads->end(),
                     [&](const TCrashThreadSummary& t) { return t.ThreadId == thread_id; });
    if (found != threads->end()) thread = &*found;
  }
  std::string text =
      " " + options.Text(kind_text) + ": " + options.Text(crash_text::kId) + "=" +
      std::to_string(thread_id) + "; " + options.Text(crash_text::kPriority) + "=" +
      (thread != nullptr && thread->Priority ? std::to_string(*thread->Priority) : "??") + "; " +
      options.Text(crash_text::kThreadClass) + "=" + (thread != nullptr ? thread->ClassName : "");
  if (thread != nullptr && thread->MainThread)
    text += "; [" + options.Text(crash_text::kMain) + "]";
  return text;
}

}  // namespace

std::string CallStackSectionText(const ReportInput& input) {
  const TCrashModuleOptions& options = *input.Options;
  const std::uint8_t flags = options.CallStackFlags();
  const int digits = AddressDigits(input.Architecture);
  std::vector<std::string> headers;
  for (int i = 0; i < 6; ++i) headers.push_back(options.Text(crash_text::kColumnAddress + i));
  ReportTable table(std::move(headers), {static_cast<std::size_t>(digits)});

  static const TCrashStackList kNoEntries;
  const TCrashStackList& entries = input.CallStack != nullptr ? *input.CallStack : kNoEntries;
  // The exception's thread is the group the list starts with.
  std::size_t exception_group_end = 0;
  while (exception_group_end < entries.size() &&
         SameGroup(entries[exception_group_end], entries.front())) {
    ++exception_group_end;
  }
  const TCrashDebugInfo* previous = nullptr;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TCrashDebugInfo& entry = entries[i];
    if (!IsShown(entry, flags)) continue;
    if (previous == nullptr || !SameGroup(*previous, entry)) {
      const int kind = i < exception_group_end ? crash_text::kExceptionThread
                       : entry.Running != 0    ? crash_text::kRunningThread
                                               : crash_text::kCallingThread;
      if (previous != nullptr) {
        table.AddSeparatorRow();
        if (entry.Running != 0) table.AddEmptyRow();
      }
      table.AddHeadingRow(HeadingText(options, kind, entry.ThreadId, input.Threads));
      table.AddSeparatorRow();
    }
    previous = &entry;
    table.AddRow({HexText(entry.Address, digits),
                  entry.Module != nullptr ? FileNamePart(entry.Module->FileName) : "",
                  entry.UnitName, entry.ClassName, entry.ProcedureName, LineCell(entry, flags)});
  }
  return options.Text(crash_text::kCallStackInformation) + ":\r\n" + table.Text();
}

}  // namespace hv
