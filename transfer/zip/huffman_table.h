#pragma once
// Decoding tables for canonical prefix codes (deflate's Huffman codes and,
// with inverted input bits, implode's Shannon-Fano codes).
//
// A table entry is 32 bits:
//
//   31            16 15   13 12     8 7   5 4       0
//  +----------------+-------+--------+-----+---------+
//  |     value      | flags | extra  |flags|  bits   |
//  +----------------+-------+--------+-----+---------+
//
// bits: code bits to consume (for a subtable pointer: the subtable's index
// width); extra: extra bits that follow the code (lengths, distances); value:
// literal byte, base length or distance, or the subtable's first index.
#include <cstddef>
#include <cstdint>

namespace hv::huffman {

constexpr std::uint32_t kBitsMask = 0x1F;
constexpr std::uint32_t kLiteral = 1u << 5;
constexpr std::uint32_t kEndOfBlock = 1u << 6;
constexpr std::uint32_t kSubtable = 1u << 7;
constexpr std::uint32_t kInvalid = 1u << 13;
constexpr unsigned kExtraShift = 8;
constexpr unsigned kValueShift = 16;
constexpr unsigned kMaxCodeLength = 16;

constexpr std::uint32_t Entry(std::uint32_t value, unsigned extra_bits, std::uint32_t flags) {
  return (value << kValueShift) | (extra_bits << kExtraShift) | flags;
}
constexpr unsigned EntryBits(std::uint32_t entry) {
  return entry & kBitsMask;
}
constexpr unsigned EntryExtra(std::uint32_t entry) {
  return (entry >> kExtraShift) & 0x1F;
}
constexpr std::uint32_t EntryValue(std::uint32_t entry) {
  return entry >> kValueShift;
}

enum class BuildResult { kOk, kOverSubscribed, kTooLarge };

// Fills table (capacity entries; the first 1 << table_bits are the main
// table, subtables follow) for the code given by lengths[0..count) (0 = symbol
// unused). symbol_entries[s] is symbol s's entry without its bits field.
// Slots no code reaches hold invalid_entry, so incomplete codes decode to it.
BuildResult BuildTable(std::uint32_t* table, std::size_t capacity, unsigned table_bits,
                       const std::uint8_t* lengths, unsigned count,
                       const std::uint32_t* symbol_entries, std::uint32_t invalid_entry);

// Looks up the entry for the low bits of bitbuf, following a subtable
// pointer; *consumed receives the number of code bits the entry stands for.
inline std::uint32_t Decode(const std::uint32_t* table, unsigned table_bits, std::uint64_t bitbuf,
                            unsigned* consumed) {
  std::uint32_t entry = table[bitbuf & ((1u << table_bits) - 1)];
  if ((entry & kSubtable) == 0) {
    *consumed = EntryBits(entry);
    return entry;
  }
  const std::uint64_t index = (bitbuf >> table_bits) & ((1u << EntryBits(entry)) - 1);
  entry = table[EntryValue(entry) + index];
  *consumed = table_bits + EntryBits(entry);
  return entry;
}

}  // namespace hv::huffman
