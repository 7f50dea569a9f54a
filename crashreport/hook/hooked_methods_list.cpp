#include "crashreport/hook/hooked_methods_list.h"

#include "crashreport/hook/hook_errors.h"

namespace hv {

std::uint64_t THookedMethodsList::Patch(std::uint64_t slot, std::uint64_t value, std::size_t bytes,
                                        const std::string& name) {
  if (bytes != 4 && bytes != 8) throw HookingError(name);
  std::lock_guard lock(lock_);
  std::uint64_t previous = 0;
  if (!memory_.Read(slot, &previous, bytes) || !memory_.Write(slot, &value, bytes))
    throw HookingError(name);
  entries_.push_back({slot, previous, bytes});
  return previous;
}

void THookedMethodsList::RestoreAll() noexcept {
  std::lock_guard lock(lock_);
  while (!entries_.empty()) {
    const THookedMethod& entry = entries_.back();
    // Restoring runs at the module's end with nobody left to tell; a slot
    // that refuses the write keeps pointing at our routine, which lives as
    // long as the program itself.
    static_cast<void>(memory_.Write(entry.Slot, &entry.Previous, entry.Bytes));
    entries_.pop_back();
  }
}

std::size_t THookedMethodsList::Count() const {
  std::lock_guard lock(lock_);
  return entries_.size();
}

}  // namespace hv
