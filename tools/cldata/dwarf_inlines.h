#pragma once
// The inlined calls of a DWARF .debug_info section (versions 2 to 5): each
// stretch of code that the compiler copied from a routine into its caller,
// with the routine copied, how deep it lies in other such copies, and where
// the call is written.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/cldata/dwarf_reading.h"

namespace cldata {

struct InlinedRange {
  std::uint64_t Start = 0;      // as linked (the image base included)
  std::uint64_t End = 0;        // the first address after it
  std::uint32_t Depth = 1;      // 1: inlined into a routine of its own, 2: into one of depth 1...
  std::string Name;             // linkage name, or else the plain name
  std::string Scope;            // around a plain name: "hv::(anonymous namespace)::Class"
  std::uint32_t FirstLine = 0;  // where the routine inlined is declared
  std::string CallFile;         // without folders
  std::uint32_t CallLine = 0;
};

// Every range of every inlined call, in the order of the section.
// EDwarfFormat on information that does not hold together.
std::vector<InlinedRange> ReadInlinedRanges(const DwarfSections& sections);

}  // namespace cldata
