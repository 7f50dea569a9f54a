// cldata reads the debugging information of whatever the linker wrote,
// compilers and their versions included: any bytes in the DWARF sections
// must give EDwarfFormat or rows and ranges the symbol table can take.
//
// Input: nine section lengths (4 bytes each, little-endian, cut to what is
// left), then the sections one after the other in the order of
// DwarfSections, the last taking the rest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/cldata/dwarf_inlines.h"
#include "tools/cldata/dwarf_lines.h"
#include "tools/cldata/symbol_collection.h"

namespace {

constexpr std::size_t kSectionCount = 9;
constexpr std::uint64_t kImageBase = 0x400000;

std::uint32_t Length(std::string_view bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;)
    value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
  return value;
}

cldata::DwarfSections Split(std::string_view input) {
  cldata::DwarfSections split;
  std::string_view* const order[kSectionCount] = {&split.Info, &split.Abbrev,  &split.Line,
                                                  &split.Str,  &split.LineStr, &split.StrOffsets,
                                                  &split.Addr, &split.Ranges,  &split.RngLists};
  const std::string_view lengths = input.substr(0, std::min(input.size(), 4 * kSectionCount));
  std::string_view rest = input.substr(lengths.size());
  for (std::size_t i = 0; i < kSectionCount; ++i) {
    const bool last = i + 1 == kSectionCount;
    *order[i] =
        last ? rest : rest.substr(0, Length(lengths.substr(std::min(lengths.size(), 4 * i), 4)));
    rest.remove_prefix(order[i]->size());
  }
  return split;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const cldata::DwarfSections sections =
      Split(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<cldata::LineRow> rows;
  std::vector<cldata::InlinedRange> inlines;
  try {
    rows = cldata::ReadLineRows(sections);
  } catch (const EDwarfFormat&) {
  }
  try {
    inlines = cldata::ReadInlinedRanges(sections);
  } catch (const EDwarfFormat&) {
  }
  // What cldata makes of them, with one routine over the whole image.
  const std::vector<cldata::RoutineSymbol> routines = {{0x1000, 0x7FFFFFFF, "main", "main.cpp"}};
  cldata::MakeSymbolTable(routines, std::move(rows), inlines, kImageBase);
  return 0;
}
