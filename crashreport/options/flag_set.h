#pragma once
// A set of flags of one kind: `FlagSet<LogFlag>` holds LogFlag values only,
// so a test of a flag of another set does not compile. The stored form and
// the settings file keep its bits as they always were.
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace hv {

template <typename Flag>
class FlagSet {
 public:
  using Bits = std::underlying_type_t<Flag>;

  constexpr FlagSet() = default;
  constexpr explicit FlagSet(Bits bits) : bits_(bits) {}
  constexpr FlagSet(std::initializer_list<Flag> flags) {
    for (const Flag flag : flags) bits_ = static_cast<Bits>(bits_ | static_cast<Bits>(flag));
  }

  constexpr bool Has(Flag flag) const { return (bits_ & static_cast<Bits>(flag)) != 0; }
  constexpr FlagSet With(Flag flag) const {
    return FlagSet(static_cast<Bits>(bits_ | static_cast<Bits>(flag)));
  }
  constexpr FlagSet Without(Flag flag) const {
    return FlagSet(static_cast<Bits>(bits_ & ~static_cast<Bits>(flag)));
  }
  constexpr Bits ToBits() const { return bits_; }

  bool operator==(const FlagSet&) const = default;

 private:
  Bits bits_ = 0;
};

}  // namespace hv
