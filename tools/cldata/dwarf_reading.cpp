/*
 * Reads the little-endian fields, LEB128 numbers and NUL-terminated names of DWARF data through a
 * cursor whose view shrinks with each read, so every read is checked only against what is left. A
 * read that would pass the end raises EDwarfFormat, naming the cursor's part in the message.
 */
#include "tools/cldata/dwarf_reading.h"

namespace cldata {

void DwarfCursor::Fail(const char* what) const {
  throw EDwarfFormat(std::string("A ") + part_ + " " + what);
}

std::string_view DwarfCursor::Take(std::uint64_t count) {
  if (count > data_.size()) Fail("is cut short.");
  const std::string_view taken = data_.substr(0, static_cast<std::size_t>(count));
  data_.remove_prefix(static_cast<std::size_t>(count));
  return taken;
}

// Little-endian: the bytes 0x34 0x12 with a count of 2 give 0x1234.
std::uint64_t DwarfCursor::Fixed(int bytes) {
  const std::string_view raw = Take(static_cast<std::uint64_t>(bytes));
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= std::uint64_t{static_cast<unsigned char>(raw[static_cast<std::size_t>(i)])} << (8 * i);
  return value;
}

// Unsigned LEB128 takes seven bits per byte, lowest group first, until a byte without its top bit.
// Bits past the 64th are dropped. For example, 0xE5 0x8E 0x26 gives 624485.
std::uint64_t DwarfCursor::Unsigned() {
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<std::uint8_t>(Fixed(1));
    if (shift < 64) value |= std::uint64_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

// A single byte 0x7F reads as 0x7F. Because bit 0x40 of that last byte is set, ones then fill
// everything above bit 7, giving -1.
std::int64_t DwarfCursor::Signed() {
  std::int64_t value = 0;
  int shift = 0;
  std::uint8_t byte = 0;
  do {
    byte = static_cast<std::uint8_t>(Fixed(1));
    if (shift < 64) value |= static_cast<std::int64_t>(std::uint64_t{byte & 0x7Fu} << shift);
    shift += 7;
  } while ((byte & 0x80) != 0);
  // The sign fills the bits above the last group; as unsigned bits, since at
  // a shift of 63 the signed negation would not fit.
  if (shift < 64 && (byte & 0x40) != 0)
    value |= static_cast<std::int64_t>(~std::uint64_t{0} << shift);
  return value;
}

std::string_view DwarfCursor::String() {
  const std::size_t end = data_.find('\0');
  if (end == std::string_view::npos)
    throw EDwarfFormat(std::string("A name in a ") + part_ + " has no end.");
  const std::string_view text = data_.substr(0, end);
  data_.remove_prefix(end + 1);
  return text;
}

std::uint64_t DwarfCursor::InitialLength(int& offset_size) {
  offset_size = 4;
  std::uint64_t length = Fixed(4);
  // 0xFFFFFFFF marks the 64-bit format, and the real length follows in 8 bytes.
  if (length == 0xFFFFFFFF) {
    offset_size = 8;
    length = Fixed(8);
  }
  return length;
}

std::string_view StringAt(std::string_view section, std::uint64_t offset) {
  if (offset >= section.size()) throw EDwarfFormat("A name lies outside its string section.");
  const std::string_view rest = section.substr(static_cast<std::size_t>(offset));
  // With no NUL, the name runs to the section's end.
  return rest.substr(0, rest.find('\0'));
}

}  // namespace cldata
