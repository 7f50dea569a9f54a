#pragma once
// The process's code as the patcher sees it: reading it, writing over it
// (the pages are made writable for the write, their protection put back and
// the instruction cache flushed) and memory for trampolines.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace hv {

class CodeMemory {
 public:
  virtual ~CodeMemory() = default;
  [[nodiscard]] virtual bool Read(std::uint64_t address, void* bytes, std::size_t size) = 0;
  // False when the pages cannot be made writable.
  [[nodiscard]] virtual bool Write(std::uint64_t address, const void* bytes, std::size_t size) = 0;
  // Executable memory for trampolines. On x86_64 it lies within reach of a
  // 32-bit displacement from `place`; none when no such memory can be had.
  virtual std::optional<std::uint64_t> AllocateNear(std::uint64_t place, std::size_t size) = 0;
};

}  // namespace hv
