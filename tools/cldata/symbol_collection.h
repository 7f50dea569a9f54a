#pragma once
// Makes a module's symbol table from its link: routines from the COFF
// symbol table (functions, with the source file of the object that defined
// them), lines from the DWARF line tables, inlined calls from the DWARF
// debugging information.
#include <string>
#include <vector>

#include "crashreport/callstack/symbol_table.h"
#include "tools/cldata/dwarf_inlines.h"
#include "tools/cldata/dwarf_lines.h"
#include "tools/cldata/pe_image.h"

namespace cldata {

struct RoutineSymbol {
  std::uint32_t Start = 0;  // offset from the image base
  std::uint32_t End = 0;
  std::string Name;      // as linked; in the table's form once given to MakeSymbolTable
  std::string UnitName;  // source file of its object, without folders
};

// Function symbols of the image's code sections, by address, one per
// address, each ending where the next begins (or its section ends).
std::vector<RoutineSymbol> CollectRoutines(const PeImage& image);

// "Class.Routine" from a linked name: i686 underscores and call-convention
// suffixes go, then as a linkage name.
std::string StoredRoutineName(const std::string& linked_name, std::uint16_t machine);
// "Class.Routine" from a linkage name as the debugging information gives
// it: C++ names are demangled, clone suffixes go.
std::string StoredLinkageName(const std::string& linkage_name);

// The inlined ranges go to the units that hold their start, each cut at the
// end of its unit, their names in the table's form.
hv::SymbolTable MakeSymbolTable(const std::vector<RoutineSymbol>& routines,
                                std::vector<LineRow> rows, const std::vector<InlinedRange>& inlines,
                                std::uint64_t image_base);

}  // namespace cldata
