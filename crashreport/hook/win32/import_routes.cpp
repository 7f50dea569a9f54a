/*
 * Walks a loaded module's import descriptors through the memory reader and patches each import
 * address slot whose current value is one of the given function addresses. Each patched slot goes
 * through THookedMethodsList, which saves the previous value. Each route is also recorded with the
 * name of the module the function is imported from.
 */
#include "crashreport/hook/win32/import_routes.h"

#include <algorithm>

#include "crashreport/callstack/win32/process_memory.h"

namespace hv {
namespace {

// Import descriptors are read through the memory reader: a damaged table
// routes fewer slots, it never faults.
constexpr int kMaxDescriptors = 4096;
constexpr int kMaxSlotsPerModule = 65536;

// The name is read one byte at a time and stops at the terminating zero, a failed read, or
// MAX_PATH characters, so an unterminated or unreadable name yields whatever was read so far.
std::string DescriptorName(const MemoryReader& memory, std::uintptr_t base, DWORD name_rva) {
  std::string name;
  char c = 0;
  while (name.size() < MAX_PATH && memory.Read(base + name_rva + name.size(), &c, 1) && c != 0)
    name += c;
  return name;
}

}  // namespace

int TImportRoutes::Route(HMODULE module, std::initializer_list<std::uintptr_t> addresses,
                         std::uintptr_t replacement, const std::string& function) {
  const ProcessMemory memory;
  const auto base = reinterpret_cast<std::uintptr_t>(module);
  IMAGE_DOS_HEADER dos{};
  IMAGE_NT_HEADERS nt{};
  // A null module or a missing DOS or NT signature returns 0 rather than throwing.
  if (module == nullptr || !memory.Read(base, &dos, sizeof dos) ||
      dos.e_magic != IMAGE_DOS_SIGNATURE ||
      !memory.Read(base + static_cast<std::uintptr_t>(dos.e_lfanew), &nt, sizeof nt) ||
      nt.Signature != IMAGE_NT_SIGNATURE) {
    return 0;
  }
  const IMAGE_DATA_DIRECTORY& directory =
      nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0) return 0;
  int routed = 0;
  for (int index = 0; index < kMaxDescriptors; ++index) {
    IMAGE_IMPORT_DESCRIPTOR descriptor{};
    if (!memory.Read(base + directory.VirtualAddress + index * sizeof descriptor, &descriptor,
                     sizeof descriptor) ||
        descriptor.FirstThunk == 0) {
      break;
    }
    for (int slot_index = 0; slot_index < kMaxSlotsPerModule; ++slot_index) {
      const std::uintptr_t slot =
          base + descriptor.FirstThunk + slot_index * sizeof(std::uintptr_t);
      std::uintptr_t value = 0;
      // A zero slot ends this descriptor's slots; slots holding other addresses are skipped and
      // not counted.
      if (!memory.Read(slot, &value, sizeof value) || value == 0) break;
      if (std::find(addresses.begin(), addresses.end(), value) == addresses.end()) continue;
      // Patch throws EHookingError when the slot cannot be written; slots routed before it stay
      // patched and recorded.
      slots_.Patch(slot, replacement, sizeof value, function);
      routes_.push_back(
          {value, replacement, module, DescriptorName(memory, base, descriptor.Name)});
      ++routed;
    }
  }
  return routed;
}

}  // namespace hv
