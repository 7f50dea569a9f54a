/*
 * Keeps the report's modules, each owned through a unique_ptr so that the pointers it hands out
 * survive the vector growing or being sorted, but not the entry being erased by Enumerate or
 * DropChanged. With a source set, entries are read from it on demand; without one, the list
 * answers only from the entries it already holds. FindOrCreate reads a module on first need, or
 * again while its kind is still undetermined. Enumerate syncs the list with the loaded modules and
 * sorts it by handle.
 */
#include "crashreport/callstack/modules_list.h"

#include <algorithm>

namespace hv {

// Linear search by handle that never reads from the source.
TCrashModuleInfo* TCrashModulesList::Find(std::uintptr_t handle) const {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const auto& module) { return module->Handle == handle; });
  return found == entries_.end() ? nullptr : found->get();
}

TCrashModuleInfo* TCrashModulesList::FindOrCreate(std::uintptr_t handle) {
  // Handle 0 means no module.
  if (handle == 0) return nullptr;
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const auto& module) { return module->Handle == handle; });
  // An entry whose kind is still undetermined is read again.
  if (found != entries_.end() && (*found)->ModuleKind != module_kind::kUndetermined) {
    return found->get();
  }
  // Without a source, even an undetermined entry is returned as it is.
  if (source_ == nullptr) return found == entries_.end() ? nullptr : found->get();
  std::unique_ptr<TCrashModuleInfo> module = source_->ReadModule(handle, false);
  // On a failed read, an undetermined entry stays in the list but null is returned.
  if (!module) return nullptr;
  if (found != entries_.end()) {
    // Filled in place: call-stack entries that refer to it stay valid.
    **found = std::move(*module);
    return found->get();
  }
  entries_.push_back(std::move(module));
  return entries_.back().get();
}

TCrashModuleInfo* TCrashModulesList::FindOrCreateForAddress(std::uint64_t address) {
  if (source_ == nullptr) {
    for (const auto& module : entries_) {
      // Tests Handle <= address < Handle + ImageSize without overflowing: with Handle 0x400000 and
      // ImageSize 0x1000, 0x400FFF matches and 0x401000 does not.
      if (module->Handle != 0 && module->Handle <= address &&
          address - module->Handle < module->ImageSize) {
        return module.get();
      }
    }
    return nullptr;
  }
  return FindOrCreate(source_->ModuleAt(address));
}

void TCrashModulesList::Enumerate() {
  if (source_ == nullptr) return;
  const std::vector<std::uintptr_t> loaded = source_->LoadedModules();
  // Drops entries whose handles are no longer loaded.
  std::erase_if(entries_, [&](const auto& module) {
    return std::find(loaded.begin(), loaded.end(), module->Handle) == loaded.end();
  });
  for (const std::uintptr_t handle : loaded) {
    // Modules already listed are kept as they are, not read again.
    if (Find(handle) != nullptr) continue;
    std::unique_ptr<TCrashModuleInfo> module = source_->ReadModule(handle, true);
    if (!module) continue;
    module->FromEnumeration = true;
    entries_.push_back(std::move(module));
  }
  std::sort(entries_.begin(), entries_.end(),
            [](const auto& a, const auto& b) { return a->Handle < b->Handle; });
}

void TCrashModulesList::DropChanged() {
  if (source_ == nullptr) return;
  std::erase_if(entries_, [&](const auto& module) {
    // An entry whose file time differs from the source's current one is removed.
    return source_->LastWriteTime(*module) != module->LastWriteTime;
  });
}

}  // namespace hv
