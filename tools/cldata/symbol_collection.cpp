#include "tools/cldata/symbol_collection.h"

#include <algorithm>
#include <map>

#include "crashreport/routine_names.h"

namespace cldata {

std::vector<RoutineSymbol> CollectRoutines(const PeImage& image) {
  std::vector<RoutineSymbol> routines;
  std::string unit;
  for (const CoffSymbol& symbol : image.Symbols()) {
    if (symbol.StorageClass == kClassFile) {
      unit = FileNamePart(symbol.FileName);
      continue;
    }
    if (symbol.Type != kTypeFunction || symbol.SectionNumber <= 0 ||
        (symbol.StorageClass != kClassExternal && symbol.StorageClass != kClassStatic)) {
      continue;
    }
    const auto index = static_cast<std::size_t>(symbol.SectionNumber - 1);
    if (index >= image.Sections().size() || !image.Sections()[index].IsCode()) continue;
    const Section& section = image.Sections()[index];
    routines.push_back({section.VirtualAddress + symbol.Value, section.VirtualAddress + section.VirtualSize,
                        symbol.Name, unit});
  }
  std::stable_sort(routines.begin(), routines.end(),
                   [](const RoutineSymbol& a, const RoutineSymbol& b) { return a.Start < b.Start; });
  // Aliases share an address: the first name stays.
  routines.erase(std::unique(routines.begin(), routines.end(),
                             [](const RoutineSymbol& a, const RoutineSymbol& b) { return a.Start == b.Start; }),
                 routines.end());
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
    const std::size_t at = name.rfind('@');
    if (at != std::string::npos && at > 0 && at + 1 < name.size() &&
        name.find_first_not_of("0123456789", at + 1) == std::string::npos) {
      name.erase(at);
    }
  }
  const std::string demangled = hv::DemangleCppName(name);
  if (demangled.empty()) return name.substr(0, name.find('.'));  // C clones: "f.part.0"
  const hv::RoutineName routine = hv::CppRoutineName(demangled);
  return routine.ClassName.empty() ? routine.Routine : routine.ClassName + "." + routine.Routine;
}

namespace {

// Rows by address; at one address a real line wins over the end of the
// sequence before it.
std::vector<LineRow> SortedRows(std::vector<LineRow> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const LineRow& a, const LineRow& b) {
    if (a.Address != b.Address) return a.Address < b.Address;
    return a.EndSequence && !b.EndSequence;
  });
  std::vector<LineRow> kept;
  for (LineRow& row : rows) {
    if (!kept.empty() && kept.back().Address == row.Address) kept.back() = std::move(row);
    else kept.push_back(std::move(row));
  }
  return kept;
}

std::uint32_t FileIndex(hv::SymbolUnit& unit, const std::string& file) {
  const auto found = std::find(unit.Files.begin(), unit.Files.end(), file);
  if (found != unit.Files.end()) return static_cast<std::uint32_t>(found - unit.Files.begin());
  unit.Files.push_back(file);
  return static_cast<std::uint32_t>(unit.Files.size() - 1);
}

}  // namespace

hv::SymbolTable MakeSymbolTable(const std::vector<RoutineSymbol>& routines, std::vector<LineRow> rows,
                                std::uint64_t image_base) {
  hv::SymbolTable table;
  // A unit: routines next to each other that came from the same source file.
  for (const RoutineSymbol& routine : routines) {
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
  std::size_t unit_index = 0;
  for (const LineRow& row : SortedRows(std::move(rows))) {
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
  // A routine's first line: the line of its first row.
  for (hv::SymbolUnit& unit : table.Units) {
    std::size_t line = 0;
    for (hv::SymbolRoutine& routine : unit.Routines) {
      while (line < unit.Lines.size() && unit.Lines[line].Address < routine.Start) ++line;
      if (line < unit.Lines.size() && unit.Lines[line].Address < routine.Start + routine.Size) {
        routine.FirstLine = unit.Lines[line].Line;
      }
    }
  }
  return table;
}

}  // namespace cldata
