#pragma once
// The line tables of a DWARF .debug_line section (versions 2 to 5): one row
// per address where a source line starts, and a row marking the end of each
// sequence of code.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/exception.h"

HV_DECLARE_EXCEPTION(EDwarfFormat, hv::Exception);

namespace cldata {

struct LineRow {
  std::uint64_t Address = 0;  // as linked (the image base included)
  std::string File;           // without folders
  std::uint32_t Line = 0;
  bool EndSequence = false;
};

struct DwarfSections {
  std::string_view Line;     // .debug_line
  std::string_view LineStr;  // .debug_line_str (version 5)
  std::string_view Str;      // .debug_str
};

std::vector<LineRow> ReadLineRows(const DwarfSections& sections);

}  // namespace cldata
