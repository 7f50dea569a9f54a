#pragma once
// What Windows says about the modules of this process: file, version,
// exports, kind, build-time data and options.
#include <windows.h>

#include "crashreport/callstack/modules_list.h"

namespace hv {

class Win32ModuleSource : public ModuleSource {
 public:
  std::uintptr_t ModuleAt(std::uint64_t address) override;
  std::unique_ptr<TCrashModuleInfo> ReadModule(std::uintptr_t handle, bool enumerating) override;
  std::vector<std::uintptr_t> LoadedModules() override;
  std::optional<DateTime> LastWriteTime(const TCrashModuleInfo& module) override;
};

// The module's build-time data: its CLDATA resource, else the block appended
// to its file; none when it has neither. ECrashBuildTimeData when damaged.
std::optional<BuildTimeData> ReadModuleBuildTimeData(HMODULE module, const std::string& file_name);

}  // namespace hv
