#pragma once
// What the DWARF readers share: the sections of an image they read and a
// cursor that checks every read against the end of what it walks.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/exception.h"

HV_DECLARE_EXCEPTION(EDwarfFormat, hv::Exception);

namespace cldata {

// Absent sections are empty.
struct DwarfSections {
  std::string_view Line;        // .debug_line
  std::string_view LineStr;     // .debug_line_str (version 5)
  std::string_view Str;         // .debug_str
  std::string_view Info;        // .debug_info
  std::string_view Abbrev;      // .debug_abbrev
  std::string_view StrOffsets;  // .debug_str_offsets (version 5)
  std::string_view Addr;        // .debug_addr (version 5)
  std::string_view Ranges;      // .debug_ranges (up to version 4)
  std::string_view RngLists;    // .debug_rnglists (version 5)
};

// `part` names what is read in the messages: "line table" gives "A line
// table is cut short.".
class DwarfCursor {
 public:
  DwarfCursor(std::string_view data, const char* part) : data_(data), part_(part) {}

  bool AtEnd() const { return data_.empty(); }
  std::size_t Left() const { return data_.size(); }
  std::string_view Take(std::uint64_t count);
  std::uint64_t Fixed(int bytes);
  std::uint64_t Unsigned();
  std::int64_t Signed();
  std::string_view String();
  // A unit's initial length: 4 bytes, or 12 in the 64-bit format, which
  // then has 8-byte section offsets.
  std::uint64_t InitialLength(int& offset_size);
  [[noreturn]] void Fail(const char* what) const;

 private:
  std::string_view data_;
  const char* part_;
};

// The NUL-terminated text at `offset` of a string section.
std::string_view StringAt(std::string_view section, std::uint64_t offset);

}  // namespace cldata
