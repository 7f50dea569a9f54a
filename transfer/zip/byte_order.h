/*
 * Reads values stored low byte first, whatever the host's byte order; the caller must supply 2 or
 * 4 readable bytes.
 */
#pragma once
// Little-endian fields of ZIP records.
#include <cstdint>

namespace hv {

inline std::uint16_t GetLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace hv
