#pragma once
// The line tables of a DWARF .debug_line section (versions 2 to 5): one row
// per address where a source line starts, and a row marking the end of each
// sequence of code.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/cldata/dwarf_reading.h"

namespace cldata {

struct LineRow {
  std::uint64_t Address = 0;  // as linked (the image base included)
  std::string File;           // without folders
  std::uint32_t Line = 0;
  bool EndSequence = false;
};

std::vector<LineRow> ReadLineRows(const DwarfSections& sections);

// The files of the line table at `offset` of .debug_line, without folders,
// at the indices the debugging information gives them.
std::vector<std::string> LineTableFiles(const DwarfSections& sections, std::uint64_t offset);

}  // namespace cldata
