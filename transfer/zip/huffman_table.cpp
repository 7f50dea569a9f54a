#include "transfer/zip/huffman_table.h"

#include <array>

namespace hv::huffman {
namespace {

void Fill(std::uint32_t* first, std::size_t count, std::uint32_t value) {
  for (std::size_t i = 0; i < count; ++i) first[i] = value;
}

// The entry of a symbol whose code (or, in a subtable, the code's rest) is
// length bits long: consumed grows from the extra bits to code plus extra.
constexpr std::uint32_t Placed(std::uint32_t entry, unsigned length) {
  return entry + length + (length << kCodeLengthShift);
}

// The next code of the same length, bit-reversed as the input delivers it:
// adding one to a code carries from its last bit, the reversed form's first.
std::uint32_t NextReversed(std::uint32_t reversed, unsigned length) {
  std::uint32_t bit = 1u << (length - 1);
  while ((reversed & bit) != 0) {
    reversed ^= bit;
    bit >>= 1;
  }
  return reversed | bit;
}

}  // namespace

BuildResult BuildTable(std::uint32_t* table, std::size_t capacity, unsigned table_bits,
                       const std::uint8_t* lengths, unsigned count,
                       const std::uint32_t* symbol_entries, std::uint32_t invalid_entry) {
  std::array<unsigned, kMaxCodeLength + 1> per_length{};
  for (unsigned s = 0; s < count; ++s) ++per_length[lengths[s]];
  per_length[0] = 0;
  int left = 1;
  unsigned longest = 0;
  for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
    left = left * 2 - static_cast<int>(per_length[len]);
    if (left < 0) return BuildResult::kOverSubscribed;
    if (per_length[len] != 0) longest = len;
  }
  std::array<unsigned, kMaxCodeLength + 2> offsets{};
  for (unsigned len = 1; len <= kMaxCodeLength; ++len)
    offsets[len + 1] = offsets[len] + per_length[len];
  std::array<std::uint16_t, 288> sorted{};
  if (count > sorted.size()) return BuildResult::kTooLarge;
  for (unsigned s = 0; s < count; ++s)
    if (lengths[s] != 0) sorted[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);

  const std::size_t main_size = std::size_t{1} << table_bits;
  if (main_size > capacity) return BuildResult::kTooLarge;
  // A complete code reaches every slot; only an incomplete one leaves slots
  // that must decode to invalid_entry.
  const bool complete = left == 0;
  if (!complete) Fill(table, main_size, invalid_entry);

  // Codes are assigned in canonical order (shorter first, then by symbol), so
  // all long codes sharing their first table_bits bits come one after the
  // other and share one subtable, wide enough for the codes that follow
  // with that prefix and never wider than the longest code needs.
  std::array<unsigned, kMaxCodeLength + 1> remaining = per_length;
  std::size_t next_free = main_size;
  std::uint32_t current_prefix = ~0u;
  std::size_t sub_start = 0;
  unsigned sub_bits = 0;
  std::uint32_t reversed = 0;
  unsigned index = 0;
  for (unsigned len = 1; len <= longest; ++len) {
    for (unsigned k = 0; k < per_length[len]; ++k) {
      const std::uint32_t entry = symbol_entries[sorted[index++]];
      if (len <= table_bits) {
        const std::uint32_t placed = Placed(entry, len);
        for (std::size_t i = reversed; i < main_size; i += std::size_t{1} << len) table[i] = placed;
      } else {
        const std::uint32_t prefix = reversed & static_cast<std::uint32_t>(main_size - 1);
        if (prefix != current_prefix) {
          sub_bits = len - table_bits;
          int space = 1 << sub_bits;
          while (table_bits + sub_bits < longest) {
            space -= static_cast<int>(remaining[table_bits + sub_bits]);
            if (space <= 0) break;
            ++sub_bits;
            space <<= 1;
          }
          if (next_free + (std::size_t{1} << sub_bits) > capacity) return BuildResult::kTooLarge;
          sub_start = next_free;
          if (!complete) Fill(table + sub_start, std::size_t{1} << sub_bits, invalid_entry);
          next_free += std::size_t{1} << sub_bits;
          table[prefix] = Entry(static_cast<std::uint32_t>(sub_start), table_bits, kSubtable) |
                          (sub_bits << kCodeLengthShift);
          current_prefix = prefix;
        }
        const unsigned sub_len = len - table_bits;
        if (sub_len > sub_bits) return BuildResult::kTooLarge;
        const std::uint32_t placed = Placed(entry, sub_len);
        for (std::size_t i = reversed >> table_bits; i < (std::size_t{1} << sub_bits);
             i += std::size_t{1} << sub_len)
          table[sub_start + i] = placed;
      }
      --remaining[len];
      reversed = NextReversed(reversed, len);
    }
  }
  return BuildResult::kOk;
}

}  // namespace hv::huffman
