#pragma once
// Reads this process's own memory for the stack scan. Readability is
// checked against the system's map of the address space (VirtualQuery),
// region by region, with the last regions seen kept so that the values of a
// stack cost one lookup each.
#include <windows.h>

#include <array>

#include "crashreport/callstack/stack_scan.h"

namespace hv {

class ProcessMemory : public MemoryReader {
 public:
  bool Read(std::uint64_t address, void* buffer, std::size_t size) const override;

 private:
  struct Region {
    std::uint64_t Start = 0;
    std::uint64_t End = 0;
    bool Readable = false;
  };
  const Region& RegionAt(std::uint64_t address) const;

  mutable std::array<Region, 16> regions_{};
  mutable std::size_t next_ = 0;
};

}  // namespace hv
