/*
 * Builds the Call Stack and Modules list rows from the report and answers the lists' questions:
 * which rows collapsed headings leave visible, whether a click hits a heading's sign, and the
 * message text for an entry. Call-stack rows come in thread groups, each a heading followed by its
 * entries. Empty rows separate groups, and VisibleRows relies on them to find where a collapsed
 * heading's rows end.
 */
#include "crashreport/dialog/stack_list_rows.h"

#include "base/ansi_string.h"
#include "base/path_text.h"
#include "crashreport/report/call_stack_groups.h"
#include "crashreport/report/report_values.h"

namespace hv {
namespace {

ListIcon EntryIcon(const TCrashDebugInfo& entry) {
  // Symbol-table entries get their icon before the module is looked at; an entry without a module
  // is treated as kind 0.
  if (entry.EntryKind == entry_kind::kSymbolTable) return ListIcon::kPas;
  const std::uint8_t kind = entry.Module != nullptr ? entry.Module->ModuleKind : 0;
  if (kind == module_kind::kExecutable) return ListIcon::kVcl;
  if (kind == module_kind::kPackage) return ListIcon::kBpl;
  return ListIcon::kDll;
}

bool InExecutable(const TCrashDebugInfo& entry) {
  return entry.Module != nullptr && entry.Module->ModuleKind == module_kind::kExecutable;
}

}  // namespace

ListRows CallStackRows(const TCrashModuleOptions& options, const TCrashStackList& entries,
                       const TCrashThreadSummaries* threads) {
  const CallStackFlagSet flags = options.CallStackFlags();
  const int digits = AddressDigits(kNativeArchitecture);
  const std::size_t exception_group_end = ExceptionGroupEnd(entries);
  ListRows rows;
  const TCrashDebugInfo* previous = nullptr;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TCrashDebugInfo& entry = entries[i];
    // previous tracks the last shown entry, so skipped entries neither start nor split a group.
    if (!IsShownEntry(entry, flags)) continue;
    if (entry.EntryKind == entry_kind::kQualifiedExportName && InExecutable(entry)) continue;
    const int indent = entry.Running != 0 ? 0 : 1;
    if (previous == nullptr || !SameThreadGroup(*previous, entry)) {
      // The empty row goes only before a running group after the first, so the calling groups that
      // follow it stay under its heading and collapse with it.
      if (previous != nullptr && entry.Running != 0) {
        ListRow empty;
        empty.RowKind = ListRow::Kind::kEmpty;
        rows.push_back(empty);
      }
      ListRow heading;
      heading.RowKind = ListRow::Kind::kHeading;
      heading.Indent = indent;
      heading.Calling = entry.Running == 0;
      heading.Cells = {ThreadHeadingText(
          options, ThreadGroupKindText(entries, i, exception_group_end), entry.ThreadId, threads)};
      rows.push_back(heading);
    }
    previous = &entry;
    ListRow row;
    row.Indent = indent;
    row.Icon = EntryIcon(entry);
    row.Entry = &entry;
    // Six cells, in the order of the six stack columns: address, module file name, unit, class,
    // procedure, line.
    row.Cells = {AddressCellText(entry, digits),
                 entry.Module != nullptr ? FileNamePart(entry.Module->FileName) : "",
                 entry.UnitName,
                 entry.ClassName,
                 entry.ProcedureName,
                 LineCellText(entry, flags)};
    rows.push_back(row);
  }
  return rows;
}

std::string ShortVersionText(const std::string& version) {
  const std::size_t first = version.find('.');
  if (first == std::string::npos) return version;
  const std::size_t second = version.find('.', first + 1);
  if (second == std::string::npos) return version;
  return version.substr(0, second + 1) + "x";
}

std::string KilobytesText(std::uint64_t bytes) {
  // Rounds to the nearest kilobyte: 1535 bytes give 1 Kb, 1536 give 2.
  return std::to_string((bytes + 512) / 1024) + " Kb";
}

ListIcon ModuleFileIcon(const std::string& file_name) {
  const std::string name = UpperCase(file_name);
  // The extension runs from the last dot; a name without one gets the DLL icon.
  const std::size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  if (extension == ".BPL" || extension == ".DPL") return ListIcon::kBpl;
  if (extension == ".EXE") return ListIcon::kVcl;
  return ListIcon::kDll;
}

ListRows ModuleRows(const TCrashModulesList& modules) {
  const int digits = AddressDigits(kNativeArchitecture);
  ListRows rows;
  for (const auto& module : modules) {
    ListRow row;
    row.Icon = ModuleFileIcon(module->FileName);
    // Modified comes before the folder here, in the list's order; kModuleColumnKeyOfList maps
    // these cells to the file's keys.
    row.Cells = {HexText(module->Handle, digits),
                 FileNamePart(module->FileName),
                 module->Description,
                 ShortVersionText(module->Version),
                 KilobytesText(module->FileSize),
                 ModifiedDateText(module->LastWriteTime),
                 ModuleFolderText(module->FileName)};
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::size_t> VisibleRows(const ListRows& rows) {
  std::vector<std::size_t> visible;
  std::size_t i = 0;
  while (i < rows.size()) {
    visible.push_back(i);
    const ListRow& row = rows[i];
    ++i;
    // A collapsed heading hides every row up to the next empty row, which itself stays visible:
    // heading (collapsed), entry, entry, empty, heading give 0, 3, 4.
    if (row.RowKind == ListRow::Kind::kHeading && !row.Expanded) {
      while (i < rows.size() && rows[i].RowKind != ListRow::Kind::kEmpty) ++i;
    }
  }
  return visible;
}

bool HitsSign(int x, int y, int indent_pixels) {
  // An 11-by-11 square, 2 to 12 inclusive on both axes, moved right by the indent.
  return x >= indent_pixels + 2 && x <= indent_pixels + 12 && y >= 2 && y <= 12;
}

std::string MailslotMessage(const TCrashDebugInfo& entry) {
  // BuildDate stays empty when the entry has no module or its module no build date.
  const std::string build_date = entry.Module != nullptr && entry.Module->BuildDate
                                     ? ModifiedDateText(*entry.Module->BuildDate)
                                     : std::string();
  // Each key=value pair ends with CR LF; Line and LineOffset are written in decimal.
  return "Unit=" + entry.UnitName + "\r\nClass=" + entry.ClassName +
         "\r\nProcedure=" + entry.ProcedureName + "\r\nLine=" + std::to_string(entry.Line) +
         "\r\nLineOffset=" + std::to_string(entry.LineOffset) + "\r\nBuildDate=" + build_date +
         "\r\n";
}

}  // namespace hv
