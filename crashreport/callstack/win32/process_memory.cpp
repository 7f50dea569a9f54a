/*
 * Reads this process's own memory only after the system's map of the address space shows every
 * byte of the range committed and readable, so a bad stack value yields false instead of a fault.
 * RegionAt answers from sixteen cached regions and refills one slot at a time in turn. Read walks
 * a range region by region through it and then copies the whole range at once.
 */
#include "crashreport/callstack/win32/process_memory.h"

#include <cstring>

namespace hv {
namespace {

bool IsReadable(const MEMORY_BASIC_INFORMATION& info) {
  // Reserved or free memory counts as unreadable, and so does a guard page, since PAGE_GUARD is a
  // modifier that rides on otherwise readable protections.
  if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) return false;
  const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                         PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return (info.Protect & readable) != 0;
}

}  // namespace

const ProcessMemory::Region& ProcessMemory::RegionAt(std::uint64_t address) const {
  for (const Region& region : regions_) {
    if (address >= region.Start && address < region.End) return region;
  }
  // A miss overwrites the slots in turn, so the 17th distinct region replaces the first.
  Region& region = regions_[next_];
  next_ = (next_ + 1) % regions_.size();
  MEMORY_BASIC_INFORMATION info{};
  // When the query fails, the aligned 4 KiB page around the address stands as unreadable: 0x12345
  // gives 0x12000 up to 0x13000.
  if (VirtualQuery(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), &info,
                   sizeof info) == 0) {
    // Outside the address space: one page counts as unreadable.
    region = {address & ~std::uint64_t{0xFFF}, (address & ~std::uint64_t{0xFFF}) + 0x1000, false};
    return region;
  }
  const auto start = reinterpret_cast<std::uintptr_t>(info.BaseAddress);
  region = {start, start + info.RegionSize, IsReadable(info)};
  return region;
}

bool ProcessMemory::Read(std::uint64_t address, void* buffer, std::size_t size) const {
  if (size == 0) return true;
  // Rejects addresses above the pointer range and ranges whose last byte would pass it; using size
  // - 1 lets a range end exactly at the top.
  if (address > UINTPTR_MAX || size - 1 > UINTPTR_MAX - address) return false;
  for (std::uint64_t at = address; at < address + size;) {
    const Region& region = RegionAt(at);
    if (!region.Readable) return false;
    // The next lookup starts where this region ends, so a read that spans three regions costs
    // three lookups.
    at = region.End;
  }
  std::memcpy(buffer, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), size);
  return true;
}

}  // namespace hv
