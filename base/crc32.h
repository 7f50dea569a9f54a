#pragma once
// The ZIP CRC-32 (reflected polynomial 0xEDB88320, start all ones, final
// complement), computed eight bytes at a step.
#include <cstddef>
#include <cstdint>

namespace hv {

// One byte into a running (not complemented) CRC state, as the traditional
// encryption's keys use it.
std::uint32_t Crc32Step(std::uint32_t state, std::uint8_t byte) noexcept;

class Crc32 {
 public:
  void Update(const void* data, std::size_t count) noexcept;
  std::uint32_t Value() const noexcept { return ~state_; }

 private:
  std::uint32_t state_ = 0xFFFFFFFFu;
};

}  // namespace hv
