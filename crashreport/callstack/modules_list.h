#pragma once
// The loaded modules a report names: an entry per module, made on first
// need from what the system says about it, kept sorted by handle after a
// full enumeration.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "crashreport/callstack/debug_info.h"

namespace hv {

// What the system says about the process's modules.
class ModuleSource {
 public:
  virtual ~ModuleSource() = default;
  // The handle of the module that contains the address; 0 when none does.
  virtual std::uintptr_t ModuleAt(std::uint64_t address) = 0;
  // The entry of a loaded module. During a full enumeration the export list,
  // the module kind and the symbol table are left out (kind 0).
  virtual std::unique_ptr<TCrashModuleInfo> ReadModule(std::uintptr_t handle, bool enumerating) = 0;
  virtual std::vector<std::uintptr_t> LoadedModules() = 0;
  // The file's last-write time now; none when it cannot be read.
  virtual std::optional<DateTime> LastWriteTime(const TCrashModuleInfo& module) = 0;
};

class TCrashModulesList {
 public:
  using Entries = std::vector<std::unique_ptr<TCrashModuleInfo>>;

  // Without a source the list holds only what is added to it.
  explicit TCrashModulesList(ModuleSource* source = nullptr) : source_(source) {}

  // The entry of a module, made when missing or when an enumeration left it
  // incomplete (kind 0). Null for handle 0 or a module the source cannot read.
  TCrashModuleInfo* FindOrCreate(std::uintptr_t handle);
  // The entry of the module that contains the address; null when none does.
  TCrashModuleInfo* FindOrCreateForAddress(std::uint64_t address);
  TCrashModuleInfo* Find(std::uintptr_t handle) const;

  // Drops entries of modules no longer loaded, adds the missing ones, sorts
  // by handle.
  void Enumerate();
  // Drops entries whose file's last-write time changed; they are made again
  // on their next use.
  void DropChanged();

  void Add(std::unique_ptr<TCrashModuleInfo> module) { entries_.push_back(std::move(module)); }
  std::size_t size() const { return entries_.size(); }
  const TCrashModuleInfo& operator[](std::size_t index) const { return *entries_[index]; }
  Entries::const_iterator begin() const { return entries_.begin(); }
  Entries::const_iterator end() const { return entries_.end(); }

 private:
  ModuleSource* source_;
  Entries entries_;
};

}  // namespace hv

using hv::TCrashModulesList;
