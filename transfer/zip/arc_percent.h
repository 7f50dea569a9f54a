#pragma once
// The progress percentage shared by member decoding and archive progress.
#include <cstdint>

namespace hv {

// done out of total, 0 to 100: both scaled down by 256 above 16,384,000 so
// the product by 100 stays small; 0 for an empty total, 100 once done.
constexpr std::uint8_t ArcPercent(std::int64_t done, std::int64_t total) {
  constexpr std::int64_t kScaleAbove = 16384000;
  if (total > kScaleAbove) {
    done = (done + 128) / 256;
    total = (total + 128) / 256;
  }
  if (total <= 0) return 0;
  if (done < total) return static_cast<std::uint8_t>(done * 100 / total);
  return 100;
}

// Round(part * 100 / whole), halves to even, as the stored copy and the
// inflater's fetches report it; whole must be positive.
constexpr std::uint8_t ArcRoundedPercent(std::uint64_t part, std::uint64_t whole) {
  const std::uint64_t scaled = part * 100;
  std::uint64_t quotient = scaled / whole;
  const std::uint64_t twice_rest = (scaled % whole) * 2;
  if (twice_rest > whole || (twice_rest == whole && (quotient & 1) != 0)) ++quotient;
  return static_cast<std::uint8_t>(quotient > 100 ? 100 : quotient);
}

}  // namespace hv
