#pragma once
// The code table of shrink (LZW with 9- to 13-bit codes): codes 0 to 255 are
// the bytes, 256 is the control code, and each code from 257 on is a string:
// a parent code followed by one byte.
//
// A partial clear frees every string code that is no used code's parent, and
// new codes take the lowest free code. Both cost in proportion to the codes
// they touch: the codes without children and the freed codes are kept in
// lists as the table changes, never found by sweeping the whole table (a
// hostile member can ask for a clear every 18 bits).
#include <array>
#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

namespace hv {

class ShrinkTable {
 public:
  static constexpr unsigned kSize = 8192;
  static constexpr unsigned kControlCode = 256;
  static constexpr unsigned kFirstString = 257;
  static constexpr int kNoCode = -1;

  ShrinkTable();

  bool IsUsed(unsigned code) const { return used_[code]; }
  // The parent of a string code; kNoCode for a byte or a free code.
  int Parent(unsigned code) const { return parent_[code]; }
  std::uint8_t Byte(unsigned code) const { return byte_[code]; }

  // Takes the lowest free code for parent followed by byte; kNoCode when the
  // table is full.
  int Add(int parent, std::uint8_t byte);
  // Frees, all at once, every used string code that no used code names as
  // its parent.
  void PartialClear();

 private:
  static constexpr std::uint16_t kNotChildless = 0xFFFF;

  void AddChildless(unsigned code);
  void RemoveChildless(unsigned code);

  std::array<std::int16_t, kSize> parent_;
  std::array<std::uint8_t, kSize> byte_{};
  std::array<bool, kSize> used_{};
  // How many used string codes name each code as their parent.
  std::array<std::uint16_t, kSize> children_{};
  // The used string codes without children, and each one's place there.
  std::vector<std::uint16_t> childless_;
  std::array<std::uint16_t, kSize> childless_index_;
  std::vector<std::uint16_t> clearing_;
  // Freed codes, lowest first; every code from never_used_ on is free too.
  std::priority_queue<std::uint16_t, std::vector<std::uint16_t>, std::greater<>> freed_;
  unsigned never_used_ = kFirstString;
};

}  // namespace hv
