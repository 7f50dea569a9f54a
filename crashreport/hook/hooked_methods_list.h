#pragma once
// Pointer slots patched to hold a replacement (a virtual method's slot, a
// module's import address slot), each with its previous value, written back
// when the list is destroyed. Slots are patched under a lock of their own:
// threads may start while another thread patches.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "crashreport/hook/code_memory.h"

namespace hv {

struct THookedMethod {
  std::uint64_t Slot = 0;
  std::uint64_t Previous = 0;
  std::size_t Bytes = 0;
};

class THookedMethodsList {
 public:
  explicit THookedMethodsList(CodeMemory& memory) : memory_(memory) {}
  THookedMethodsList(const THookedMethodsList&) = delete;
  THookedMethodsList& operator=(const THookedMethodsList&) = delete;
  ~THookedMethodsList() { RestoreAll(); }

  // Writes `value` into the slot of `bytes` (4 or 8) bytes and returns the
  // value it held; EHookingError, naming `name`, when it cannot be written.
  std::uint64_t Patch(std::uint64_t slot, std::uint64_t value, std::size_t bytes,
                      const std::string& name);
  // The slots' previous values, the last patch first.
  void RestoreAll() noexcept;

  std::size_t Count() const;

 private:
  CodeMemory& memory_;
  mutable std::mutex lock_;
  std::vector<THookedMethod> entries_;
};

}  // namespace hv
