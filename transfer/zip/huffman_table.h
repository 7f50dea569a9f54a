#pragma once
// Decoding tables for canonical prefix codes (deflate's Huffman codes and,
// with inverted input bits, implode's Shannon-Fano codes).
//
// A table entry is 32 bits:
//
//   31            16  15  14  13  12     8 7  6 5 4       0
//  +----------------+---+---+---+--------+---+---+---------+
//  |     value      |lit|eob|sub| codelen|inv| 0 |consumed |
//  +----------------+---+---+---+--------+---+---+---------+
//
// consumed: the bits the entry takes from the input in all, its code and the
//   extra bits after it (lengths, distances), so one shift drops both; for a
//   subtable pointer, the main table's index width.
// codelen: the code's own bits within consumed (the extra bits' value is
//   bits codelen to consumed - 1 of the input); for a subtable pointer, the
//   subtable's index width.
// lit, eob, sub, inv: a literal, the end of block, a subtable pointer, an
//   invalid slot (no code reaches it).
// value: the literal byte, a base length or distance, a symbol, or the
//   subtable's first index.
// Bits 5 and 6 are clear, and bit 7 only in invalid entries: the low six
// bits of any entry but an invalid one are the bits to drop for it, so a
// decoder may drop them before it looks at what the entry is.
#include <cstddef>
#include <cstdint>

namespace hv::huffman {

constexpr std::uint32_t kConsumedMask = 0x1F;
constexpr std::uint32_t kInvalid = 1u << 7;
constexpr std::uint32_t kSubtable = 1u << 13;
constexpr std::uint32_t kEndOfBlock = 1u << 14;
constexpr std::uint32_t kExceptional = kSubtable | kEndOfBlock | kInvalid;
constexpr unsigned kCodeLengthShift = 8;
constexpr std::uint32_t kLiteral = 1u << 15;
constexpr unsigned kValueShift = 16;
constexpr unsigned kMaxCodeLength = 16;
// A code and its extra bits fit the consumed field; implode's 16-bit codes
// come without extra bits, deflate64's 16 extra length bits with 15-bit codes.
static_assert(15 + 16 <= kConsumedMask);

// A symbol's entry before its code is placed: extra_bits stands in the
// consumed field, which the table builder raises by the code's length.
constexpr std::uint32_t Entry(std::uint32_t value, unsigned extra_bits, std::uint32_t flags) {
  return (value << kValueShift) | extra_bits | flags;
}
constexpr std::uint32_t LiteralEntry(std::uint8_t byte) {
  return Entry(byte, 0, kLiteral);
}
constexpr unsigned EntryConsumed(std::uint32_t entry) {
  return entry & kConsumedMask;
}
constexpr unsigned EntryCodeLength(std::uint32_t entry) {
  return (entry >> kCodeLengthShift) & 0x1F;
}
constexpr std::uint32_t EntryValue(std::uint32_t entry) {
  return entry >> kValueShift;
}

enum class BuildResult { kOk, kOverSubscribed, kTooLarge };

// Fills table (capacity entries; the first 1 << table_bits are the main
// table, subtables follow) for the code given by lengths[0..count) (0 = symbol
// unused). symbol_entries[s] is symbol s's entry made by Entry. Slots no code
// reaches hold invalid_entry, so incomplete codes decode to it.
BuildResult BuildTable(std::uint32_t* table, std::size_t capacity, unsigned table_bits,
                       const std::uint8_t* lengths, unsigned count,
                       const std::uint32_t* symbol_entries, std::uint32_t invalid_entry);

// Looks up the entry for the low bits of bitbuf, following a subtable
// pointer; *code_bits receives the bits of the code itself (without extra
// bits), counted from the start of bitbuf.
inline std::uint32_t Decode(const std::uint32_t* table, unsigned table_bits, std::uint64_t bitbuf,
                            unsigned* code_bits) {
  std::uint32_t entry = table[bitbuf & ((1u << table_bits) - 1)];
  if ((entry & kSubtable) == 0) {
    *code_bits = EntryCodeLength(entry);
    return entry;
  }
  const std::uint64_t index = (bitbuf >> table_bits) & ((1u << EntryCodeLength(entry)) - 1);
  entry = table[EntryValue(entry) + index];
  *code_bits = table_bits + EntryCodeLength(entry);
  return entry;
}

}  // namespace hv::huffman
