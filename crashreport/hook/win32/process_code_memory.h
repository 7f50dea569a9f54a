#pragma once
// This process's code for the patcher: reads through the system's map of
// the address space, writes with the page protection opened for the write
// and the instruction cache flushed, and trampolines in blocks allocated
// within reach of the routines they serve.
#include <windows.h>

#include <mutex>
#include <vector>

#include "crashreport/hook/code_memory.h"

namespace hv {

class ProcessCodeMemory : public CodeMemory {
 public:
  ProcessCodeMemory() = default;
  ProcessCodeMemory(const ProcessCodeMemory&) = delete;
  ProcessCodeMemory& operator=(const ProcessCodeMemory&) = delete;
  // The blocks stay: code may still run in a trampoline.
  ~ProcessCodeMemory() override = default;

  [[nodiscard]] bool Read(std::uint64_t address, void* bytes, std::size_t size) override;
  [[nodiscard]] bool Write(std::uint64_t address, const void* bytes, std::size_t size) override;
  std::optional<std::uint64_t> AllocateNear(std::uint64_t place, std::size_t size) override;

 private:
  struct Block {
    std::uint64_t Base = 0;
    std::size_t Used = 0;
  };
  std::optional<std::uint64_t> NewBlockNear(std::uint64_t place);

  std::mutex lock_;
  std::vector<Block> blocks_;
};

}  // namespace hv
