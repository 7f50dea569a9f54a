#pragma once
// The module's named shared block ("%08X%08XMODULE": process id, module
// handle): it carries the module's live options, a byte 1 and their stored
// form, to the other modules of the process, which prefer them to the
// stored ones. The writer publishes a module's options; the reader gives
// another module's.
#include <windows.h>

#include <optional>
#include <string>

#include "platform/windows/scoped_handle.h"

namespace hv {

class ModuleSharedBlock {
 public:
  // EOSError-like hv::Exception when the block cannot be made.
  explicit ModuleSharedBlock(HMODULE module);

  // Replaces the block's content; false when it does not fit.
  [[nodiscard]] bool Publish(const std::string& block);

 private:
  win32::ScopedKernelHandle mapping_;
  win32::ScopedMappedView view_;
  std::size_t published_ = 0;
};

// The options another copy of the module published, when there are some.
std::optional<std::string> ReadPublishedOptions(HMODULE module);

}  // namespace hv
