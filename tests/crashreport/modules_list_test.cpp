/*
 * Tests the module list that fills itself on demand from a source. The fake source here serves 64
 * KB modules at chosen handles and counts each read. A lookup by address or by handle builds an
 * entry only on first need and returns the same pointer afterwards. Enumerate adds entries for
 * every loaded module, keeps complete ones in place, drops unloaded ones and sorts by handle.
 * DropChanged removes entries whose file time has moved, and a list built without a source finds
 * only entries added by hand, by their image size.
 */
#include "crashreport/callstack/modules_list.h"

#include <gtest/gtest.h>

#include <map>

namespace hv {
namespace {

// Modules of 64 KB at the handles given.
class FakeModules : public ModuleSource {
 public:
  // Returns the handle whose 64 KB range holds the address, or 0 when none does. The upper bound
  // is exclusive: 0x40FFFF maps to 0x400000, but 0x410000 does not.
  std::uintptr_t ModuleAt(std::uint64_t address) override {
    for (const auto& [handle, name] : loaded) {
      if (address >= handle && address < handle + 0x10000) return handle;
    }
    return 0;
  }
  // Returns null for an unknown handle and counts only successful reads. An entry read while
  // enumerating gets the undetermined kind and any other read gets the library kind, which lets
  // tests tell an incomplete entry from one made again.
  std::unique_ptr<TCrashModuleInfo> ReadModule(std::uintptr_t handle, bool enumerating) override {
    const auto found = loaded.find(handle);
    if (found == loaded.end()) return nullptr;
    ++reads;
    auto module = std::make_unique<TCrashModuleInfo>();
    module->Handle = handle;
    module->ImageSize = 0x10000;
    module->FileName = found->second;
    module->ModuleKind = enumerating ? module_kind::kUndetermined : module_kind::kLibrary;
    // times[handle] inserts a default time for a handle not yet set, so this read and
    // LastWriteTime agree until a test changes the map.
    module->LastWriteTime = times[handle];
    return module;
  }
  std::vector<std::uintptr_t> LoadedModules() override {
    std::vector<std::uintptr_t> handles;
    // Walking the map backwards yields handles in descending order, so any ascending order the
    // tests see comes from the list's own sorting.
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) handles.push_back(it->first);
    return handles;  // in another order than by handle
  }
  std::optional<DateTime> LastWriteTime(const TCrashModuleInfo& module) override {
    return times[module.Handle];
  }

  std::map<std::uintptr_t, std::string> loaded;
  std::map<std::uintptr_t, DateTime> times;
  // Counts successful ReadModule calls, so a test can prove an entry was not read twice.
  int reads = 0;
};

// The address lookup reads the second module once. The lookup by its handle returns the same entry
// with no second read, and an address in no module adds nothing, which leaves one entry.
TEST(ModulesListTest, EntriesAreMadeOnFirstNeedOnly) {
  FakeModules source;
  source.loaded = {{0x400000, "install.exe"}, {0x7C800000, "kernel32.dll"}};
  TCrashModulesList modules(&source);
  TCrashModuleInfo* kernel = modules.FindOrCreateForAddress(0x7C801234);
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(kernel->FileName, "kernel32.dll");
  EXPECT_EQ(modules.FindOrCreate(0x7C800000), kernel);
  EXPECT_EQ(source.reads, 1);
  EXPECT_EQ(modules.FindOrCreateForAddress(0x1234), nullptr) << "no module there";
  EXPECT_EQ(modules.size(), 1u);
}

// After the first lookup one module unloads and another appears. Enumeration then yields three
// entries in handle order, and the entry made before it stays at the same address.
TEST(ModulesListTest, EnumerationAddsIncompleteEntriesAndSortsByHandle) {
  FakeModules source;
  source.loaded = {
      {0x400000, "install.exe"}, {0x10000000, "zlib.dll"}, {0x7C800000, "kernel32.dll"}};
  TCrashModulesList modules(&source);
  TCrashModuleInfo* kernel = modules.FindOrCreate(0x7C800000);
  source.loaded.erase(0x10000000);
  source.loaded[0x20000000] = "gone-later.dll";
  modules.Enumerate();
  ASSERT_EQ(modules.size(), 3u);
  EXPECT_EQ(modules[0].FileName, "install.exe");
  EXPECT_EQ(modules[1].FileName, "gone-later.dll");
  EXPECT_EQ(&modules[2], kernel) << "a complete entry is kept";
  EXPECT_TRUE(modules[0].FromEnumeration);
  EXPECT_EQ(modules[0].ModuleKind, module_kind::kUndetermined);

  // Used outside an enumeration, an incomplete entry is made again, in place.
  const TCrashModuleInfo* incomplete = &modules[0];
  // Outside enumeration the incomplete entry is read again into the existing object, so the
  // pointer stays valid and its kind becomes library.
  EXPECT_EQ(modules.FindOrCreate(0x400000), incomplete);
  EXPECT_EQ(incomplete->ModuleKind, module_kind::kLibrary);

  // After this unload, the second enumeration leaves only 0x400000 and 0x7C800000.
  source.loaded.erase(0x20000000);
  modules.Enumerate();
  EXPECT_EQ(modules.size(), 2u) << "unloaded modules are dropped";
}

TEST(ModulesListTest, EntriesOfChangedFilesAreDropped) {
  FakeModules source;
  source.loaded = {{0x400000, "install.exe"}, {0x7C800000, "kernel32.dll"}};
  TCrashModulesList modules(&source);
  modules.FindOrCreate(0x400000);
  modules.FindOrCreate(0x7C800000);
  // Changing one field of the second module's time makes it differ from the time recorded when it
  // was read, so only that entry is dropped.
  source.times[0x7C800000].second = 1;
  modules.DropChanged();
  ASSERT_EQ(modules.size(), 1u);
  EXPECT_EQ(modules[0].FileName, "install.exe");
}

TEST(ModulesListTest, WithoutASourceOnlyAddedEntriesAreFound) {
  // A default-built list has no source. Only the hand-added entry, covering 0x400000 to 0x400FFF,
  // can be found, and 0x401000 is the first address past its 0x1000 bytes.
  TCrashModulesList modules;
  auto module = std::make_unique<TCrashModuleInfo>();
  module->Handle = 0x400000;
  module->ImageSize = 0x1000;
  modules.Add(std::move(module));
  EXPECT_NE(modules.FindOrCreateForAddress(0x400FFF), nullptr);
  EXPECT_EQ(modules.FindOrCreateForAddress(0x401000), nullptr);
}

}  // namespace
}  // namespace hv
