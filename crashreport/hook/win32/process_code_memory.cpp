/*
 * Implements CodeMemory for the running process. Each write opens the page range to
 * execute-read-write just for the copy, puts the old protection back and flushes the instruction
 * cache. Trampoline memory is handed out from 64 KB executable blocks. AllocateNear first carves
 * space from an existing block within reach of the routine; otherwise NewBlockNear allocates a new
 * block, scanning free regions upward from the routine and then downward. A mutex guards the block
 * list.
 */
#include "crashreport/hook/win32/process_code_memory.h"

#include <cstring>

#include "crashreport/callstack/win32/process_memory.h"

namespace hv {
namespace {

constexpr std::size_t kBlockBytes = 0x10000;
// A trampoline's displacements reach 2 GB either way; the block must lie
// wholly within that distance of the routine.
constexpr std::uint64_t kReach = 0x7FFF0000u - kBlockBytes;

bool WithinReach(std::uint64_t block, std::uint64_t place) {
  if (sizeof(void*) == 4) return true;  // 32-bit displacements wrap around the whole space
  return (block > place ? block - place : place - block) < kReach;
}

std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
  // Rounds up to a multiple of the alignment: AlignUp(0x12345, 0x10000) is 0x20000, and an already
  // aligned value stays the same.
  return (value + alignment - 1) / alignment * alignment;
}

std::uint64_t TryAllocateAt(std::uint64_t address) {
  void* block = VirtualAlloc(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)),
                             kBlockBytes, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READ);
  return reinterpret_cast<std::uintptr_t>(block);
}

}  // namespace

bool ProcessCodeMemory::Read(std::uint64_t address, void* bytes, std::size_t size) {
  return ProcessMemory().Read(address, bytes, size);
}

bool ProcessCodeMemory::Write(std::uint64_t address, const void* bytes, std::size_t size) {
  void* target = reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
  DWORD previous = 0;
  if (!VirtualProtect(target, size, PAGE_EXECUTE_READWRITE, &previous)) return false;
  std::memcpy(target, bytes, size);
  DWORD ignored = 0;
  // The copy has already been made here, so the method returns true whatever restoring the
  // protection returns.
  VirtualProtect(target, size, previous, &ignored);
  FlushInstructionCache(GetCurrentProcess(), target, size);
  return true;
}

// The free region nearest above `place` (x86_64: within reach), else below.
std::optional<std::uint64_t> ProcessCodeMemory::NewBlockNear(std::uint64_t place) {
  if (sizeof(void*) == 4) {
    // On i686 any address is within reach, so the system picks the place.
    const std::uint64_t block = TryAllocateAt(0);
    return block == 0 ? std::nullopt : std::optional<std::uint64_t>(block);
  }
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  const std::uint64_t granularity = system.dwAllocationGranularity;
  const auto lowest = reinterpret_cast<std::uintptr_t>(system.lpMinimumApplicationAddress);
  const auto highest = reinterpret_cast<std::uintptr_t>(system.lpMaximumApplicationAddress);
  MEMORY_BASIC_INFORMATION region{};
  // In the upward scan, VirtualQuery describes the region containing `at`. A free region with room
  // for a whole block is tried; otherwise the scan moves to the next granularity boundary past the
  // region.
  for (std::uint64_t at = AlignUp(place, granularity); at < highest && WithinReach(at, place);) {
    if (VirtualQuery(reinterpret_cast<void*>(static_cast<std::uintptr_t>(at)), &region,
                     sizeof region) == 0)
      break;
    const auto end = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (region.State == MEM_FREE && end - at >= kBlockBytes) {
      if (const std::uint64_t block = TryAllocateAt(at)) return block;
    }
    at = AlignUp(end, granularity);
  }
  // The downward scan moves one granularity step at a time from the boundary at or below `place`.
  // When a step lands in a used region, `at` moves to that allocation's base so that the next step
  // goes below it.
  for (std::uint64_t at = place / granularity * granularity;
       at > lowest + granularity && WithinReach(at, place);) {
    at -= granularity;
    if (VirtualQuery(reinterpret_cast<void*>(static_cast<std::uintptr_t>(at)), &region,
                     sizeof region) == 0)
      break;
    if (region.State == MEM_FREE) {
      if (const std::uint64_t block = TryAllocateAt(at)) return block;
    } else {
      at = reinterpret_cast<std::uintptr_t>(region.AllocationBase) / granularity * granularity;
    }
  }
  return std::nullopt;
}

std::optional<std::uint64_t> ProcessCodeMemory::AllocateNear(std::uint64_t place,
                                                             std::size_t size) {
  // Sizes are rounded up to 16, so each piece starts 16-byte aligned; for example, a hook's
  // request of 49 + 14 = 63 bytes takes 64.
  size = static_cast<std::size_t>(AlignUp(size, 16));
  if (size > kBlockBytes) return std::nullopt;
  std::lock_guard lock(lock_);
  for (Block& block : blocks_) {
    // Blocks are filled front to back and never freed, so `Used` only grows.
    if (kBlockBytes - block.Used >= size && WithinReach(block.Base, place)) {
      const std::uint64_t at = block.Base + block.Used;
      block.Used += size;
      return at;
    }
  }
  const std::optional<std::uint64_t> base = NewBlockNear(place);
  if (!base) return std::nullopt;
  // A new block starts with this request already taken at its base.
  blocks_.push_back({*base, size});
  return *base;
}

}  // namespace hv
