#pragma once
// What Windows says about the modules of this process: file, version,
// exports, kind, build-time data and options.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "crashreport/callstack/modules_list.h"

namespace hv {

class Win32ModuleSource : public ModuleSource {
 public:
  // The live options another copy of a module published, when it did: the
  // module's own life publishes them (module/win32/shared_block.h).
  using PublishedOptionsReader = std::function<std::optional<std::string>(HMODULE module)>;

  // Without a reader, modules take the options their build-time data holds.
  explicit Win32ModuleSource(PublishedOptionsReader read_published = {})
      : read_published_(std::move(read_published)) {}

  std::uintptr_t ModuleAt(std::uint64_t address) override;
  std::unique_ptr<TCrashModuleInfo> ReadModule(std::uintptr_t handle, bool enumerating) override;
  std::vector<std::uintptr_t> LoadedModules() override;
  std::optional<DateTime> LastWriteTime(const TCrashModuleInfo& module) override;

 private:
  PublishedOptionsReader read_published_;
};

// The module's build-time data: its CLDATA resource, else the block appended
// to its file; none when it has neither. ECrashBuildTimeData when damaged.
std::optional<BuildTimeData> ReadModuleBuildTimeData(HMODULE module, const std::string& file_name);

}  // namespace hv
