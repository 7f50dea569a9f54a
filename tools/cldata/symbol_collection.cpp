/*
 * Turns a PE image's COFF routine symbols, DWARF line rows and inlined ranges into an
 * hv::SymbolTable of units, with addresses kept as offsets from the image base. CollectRoutines
 * returns routines sorted by start and clipped to the next one. MakeSymbolTable groups them into
 * units, walks the sorted line rows alongside the units, sets each routine's first line, and then
 * calls PlaceInlines. Routine starts are already section-relative; line and inline addresses
 * include the image base, so they are shifted down, and any that fall outside 32 bits are dropped.
 */
#include "tools/cldata/symbol_collection.h"

#include <algorithm>
#include <map>

#include "base/path_text.h"
#include "crashreport/callstack/routine_names.h"

namespace cldata {

std::vector<RoutineSymbol> CollectRoutines(const PeImage& image) {
  std::vector<RoutineSymbol> routines;
  // The latest .file record names the unit of the symbols after it; symbols before any .file get
  // an empty unit name.
  std::string unit;
  for (const CoffSymbol& symbol : image.Symbols()) {
    if (symbol.StorageClass == kClassFile) {
      unit = hv::FileNamePart(symbol.FileName);
      continue;
    }
    if (symbol.Type != kTypeFunction || symbol.SectionNumber <= 0 ||
        (symbol.StorageClass != kClassExternal && symbol.StorageClass != kClassStatic)) {
      continue;
    }
    const auto index = static_cast<std::size_t>(symbol.SectionNumber - 1);
    if (index >= image.Sections().size() || !image.Sections()[index].IsCode()) continue;
    const Section& section = image.Sections()[index];
    // End starts as the section's end and is later clipped to the next routine's start.
    routines.push_back({section.VirtualAddress + symbol.Value,
                        section.VirtualAddress + section.VirtualSize, symbol.Name, unit});
  }
  // The sort is stable, so at a shared start the symbol earliest in the table comes first, and its
  // name is the one unique keeps.
  std::stable_sort(
      routines.begin(), routines.end(),
      [](const RoutineSymbol& a, const RoutineSymbol& b) { return a.Start < b.Start; });
  // Aliases share an address: the first name stays.
  routines.erase(std::unique(routines.begin(), routines.end(),
                             [](const RoutineSymbol& a, const RoutineSymbol& b) {
                               return a.Start == b.Start;
                             }),
                 routines.end());
  // Example: routines at 0x1000 and 0x1040 in a section ending at 0x2000 get ends 0x1040 and
  // 0x2000.
  for (std::size_t i = 0; i + 1 < routines.size(); ++i) {
    routines[i].End = std::min(routines[i].End, routines[i + 1].Start);
  }
  return routines;
}

std::string StoredRoutineName(const std::string& linked_name, std::uint16_t machine) {
  std::string name = linked_name;
  if (machine == kMachineI386) {
    // C names carry a leading underscore there, __stdcall ones a "@bytes" suffix.
    if (!name.empty() && name[0] == '_') name.erase(0, 1);
    // Example: "_Foo@12" loses the underscore, then "@12" because only digits follow the @,
    // leaving "Foo". An @ at position 0, or with nothing after it, stays.
    const std::size_t at = name.rfind('@');
    if (at != std::string::npos && at > 0 && at + 1 < name.size() &&
        name.find_first_not_of("0123456789", at + 1) == std::string::npos) {
      name.erase(at);
    }
  }
  return StoredLinkageName(name);
}

std::string StoredLinkageName(const std::string& name) {
  // A name that demangles to nothing is cut at its first dot; a demangled name becomes
  // "Class.Routine", or just the routine when there is no class.
  const std::string demangled = hv::DemangleCppName(name);
  if (demangled.empty()) return name.substr(0, name.find('.'));  // C clones: "f.part.0"
  const hv::RoutineName routine = hv::CppRoutineName(demangled);
  return routine.ClassName.empty() ? routine.Routine : routine.ClassName + "." + routine.Routine;
}

namespace {

struct SortedLines {
  // By address; at one address the last row wins (a routine's first
  // statement over its header, a real line over the end of the sequence
  // before it).
  std::vector<LineRow> Rows;
  // The first line given at each address: g++ gives a routine's header line
  // first at its entry, also when no prologue comes before its first
  // statement.
  std::map<std::uint64_t, std::uint32_t> FirstLineAt;
};

SortedLines SortRows(std::vector<LineRow> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const LineRow& a, const LineRow& b) {
    if (a.Address != b.Address) return a.Address < b.Address;
    // At one address, end-of-sequence rows sort first, so a real line at that address overwrites
    // them below.
    return a.EndSequence && !b.EndSequence;
  });
  SortedLines sorted;
  for (LineRow& row : rows) {
    // emplace keeps the first line stored at an address, so later rows there leave FirstLineAt
    // unchanged.
    if (!row.EndSequence) sorted.FirstLineAt.emplace(row.Address, row.Line);
    if (!sorted.Rows.empty() && sorted.Rows.back().Address == row.Address)
      sorted.Rows.back() = std::move(row);
    else
      sorted.Rows.push_back(std::move(row));
  }
  return sorted;
}

std::uint32_t FileIndex(hv::SymbolUnit& unit, const std::string& file) {
  // Index 0 is the unit's own name, pushed when the unit is made; other files are appended on
  // first use, so earlier indices stay stable.
  const auto found = std::find(unit.Files.begin(), unit.Files.end(), file);
  if (found != unit.Files.end()) return static_cast<std::uint32_t>(found - unit.Files.begin());
  unit.Files.push_back(file);
  return static_cast<std::uint32_t>(unit.Files.size() - 1);
}

void PlaceInlines(hv::SymbolTable& table, const std::vector<InlinedRange>& inlines,
                  std::uint64_t image_base) {
  for (const InlinedRange& range : inlines) {
    // Offsets are stored in 32 bits, so ranges below the base or more than 32 bits above it are
    // dropped.
    if (range.Start < image_base || range.Start - image_base > 0xFFFFFFFFu) continue;
    const auto offset = static_cast<std::uint32_t>(range.Start - image_base);
    const auto after = std::upper_bound(
        table.Units.begin(), table.Units.end(), offset,
        [](std::uint32_t value, const hv::SymbolUnit& unit) { return value < unit.Start; });
    // upper_bound finds the first unit starting after offset, so only the unit before it can hold
    // the range.
    if (after == table.Units.begin()) continue;
    hv::SymbolUnit& unit = *(after - 1);
    const std::uint64_t unit_end = std::uint64_t{unit.Start} + unit.Size;
    if (offset >= unit_end) continue;
    // Example: a unit at 0x1000 of size 0x200 and a range from base+0x1180 to base+0x1300 give
    // offset 0x1180 and size 0x80, cut at the unit's end.
    const std::uint64_t end = std::min(range.End - image_base, unit_end);
    // Without a call file, the call is placed in the unit's own file.
    const std::string& call_file = range.CallFile.empty() ? unit.Name : range.CallFile;
    const std::string name =
        range.Scope.empty() ? StoredLinkageName(range.Name) : range.Scope + "." + range.Name;
    unit.Inlines.push_back({offset, static_cast<std::uint32_t>(end - offset), range.Depth, name,
                            range.FirstLine, FileIndex(unit, call_file), range.CallLine});
  }
  // By start; at one start the outer call first.
  for (hv::SymbolUnit& unit : table.Units) {
    std::stable_sort(unit.Inlines.begin(), unit.Inlines.end(),
                     [](const hv::SymbolInline& a, const hv::SymbolInline& b) {
                       return a.Start != b.Start ? a.Start < b.Start : a.Depth < b.Depth;
                     });
  }
}

}  // namespace

hv::SymbolTable MakeSymbolTable(const std::vector<RoutineSymbol>& routines,
                                std::vector<LineRow> rows, const std::vector<InlinedRange>& inlines,
                                std::uint64_t image_base) {
  hv::SymbolTable table;
  // A unit: routines next to each other that came from the same source file.
  for (const RoutineSymbol& routine : routines) {
    // A new unit starts when the unit name changes or when the routine does not begin where the
    // last unit ends; Size then grows to each routine's end.
    if (table.Units.empty() || table.Units.back().Name != routine.UnitName ||
        table.Units.back().Start + table.Units.back().Size != routine.Start) {
      hv::SymbolUnit& unit = table.Units.emplace_back();
      unit.Name = routine.UnitName;
      unit.Start = routine.Start;
      unit.Files.push_back(routine.UnitName);
    }
    hv::SymbolUnit& unit = table.Units.back();
    unit.Size = routine.End - unit.Start;
    unit.Routines.push_back({routine.Start, routine.End - routine.Start, routine.Name, 0});
  }
  const SortedLines sorted = SortRows(std::move(rows));
  std::size_t unit_index = 0;
  // Rows and units both ascend, so unit_index only moves forward. Rows in gaps between units are
  // skipped, and the walk stops past the last unit.
  for (const LineRow& row : sorted.Rows) {
    if (row.Address < image_base || row.Address - image_base > 0xFFFFFFFFu) continue;
    const auto offset = static_cast<std::uint32_t>(row.Address - image_base);
    while (unit_index < table.Units.size() &&
           offset >= table.Units[unit_index].Start + table.Units[unit_index].Size) {
      ++unit_index;
    }
    if (unit_index == table.Units.size()) break;
    hv::SymbolUnit& unit = table.Units[unit_index];
    if (offset < unit.Start) continue;
    unit.Lines.push_back({offset, row.Line, row.EndSequence ? 0u : FileIndex(unit, row.File)});
  }
  for (hv::SymbolUnit& unit : table.Units) {
    for (hv::SymbolRoutine& routine : unit.Routines) {
      // FirstLineAt is keyed by the linked address, so the image base is added back.
      const auto first = sorted.FirstLineAt.find(image_base + routine.Start);
      if (first != sorted.FirstLineAt.end()) routine.FirstLine = first->second;
    }
  }
  PlaceInlines(table, inlines, image_base);
  return table;
}

}  // namespace cldata
