#pragma once
// The rows of the dialog's Call Stack and Modules lists: thread-group
// headings, calling-thread groups nested under the running thread above
// them, entries with their icon and cells, and which rows show while
// headings are collapsed.
#include <cstdint>
#include <string>
#include <vector>

#include "crashreport/callstack/debug_info.h"
#include "crashreport/callstack/modules_list.h"
#include "crashreport/options/module_options.h"

namespace hv {

enum class ListIcon { kNone, kDll, kBpl, kVcl, kPas };

struct ListRow {
  enum class Kind { kEmpty, kHeading, kEntry };
  Kind RowKind = Kind::kEntry;
  int Indent = 0;                  // nesting steps: 1 for a calling-thread group
  bool Calling = false;            // heading of a calling-thread group
  std::vector<std::string> Cells;  // one for a heading
  ListIcon Icon = ListIcon::kNone;
  const TCrashDebugInfo* Entry = nullptr;  // for a call-stack entry
  bool Expanded = true;                    // headings start expanded
};
using ListRows = std::vector<ListRow>;

// The entries the report shows, except those named from a qualified export
// name in an executable, under one heading per thread group.
ListRows CallStackRows(const TCrashModuleOptions& options, const TCrashStackList& entries,
                       const TCrashThreadSummaries* threads);

// One row per module, in the list's order.
ListRows ModuleRows(const TCrashModulesList& modules);

// "1.2.3.4" shows as "1.2.x".
std::string ShortVersionText(const std::string& version);
// Kilobytes to the nearest, and " Kb".
std::string KilobytesText(std::uint64_t bytes);
ListIcon ModuleFileIcon(const std::string& file_name);

// The indices of the rows that show: a collapsed heading hides the rows
// after it up to the next empty row; a nested heading that is collapsed
// itself shows, but not its entries.
std::vector<std::size_t> VisibleRows(const ListRows& rows);

// Whether a click at (x, y) within a heading row, relative to the row's left
// edge and top, hits its expand/collapse sign.
bool HitsSign(int x, int y, int indent_pixels);

// What the mailslot receives for an entry with a line number: unit, class,
// procedure, line, line offset and the module's build date.
std::string MailslotMessage(const TCrashDebugInfo& entry);
inline constexpr const char* kMailslotName = "\\\\.\\mailslot\\CrashLog";

}  // namespace hv
