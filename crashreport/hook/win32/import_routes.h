#pragma once
// Routes a module's calls to functions of other modules to replacements, by
// overwriting the import address slots that hold a function's address. Each
// routed slot is recorded to be put back at shutdown.
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "crashreport/hook/hooked_methods_list.h"

namespace hv {

// One routed import: the function's address, its replacement, the module
// whose slot was patched and the module it imports the function from.
struct TSaveDLLProc {
  std::uintptr_t OldAddress = 0;
  std::uintptr_t NewAddress = 0;
  HMODULE PatchedModule = nullptr;
  std::string ExportingModule;
};

class TImportRoutes {
 public:
  explicit TImportRoutes(CodeMemory& memory) : slots_(memory) {}

  // Every import slot of `module` holding one of `addresses` (the
  // function's addresses, as each system library may export it) is made to
  // hold `replacement`. Returns the number of slots routed; EHookingError
  // naming `function` when a slot cannot be written.
  int Route(HMODULE module, std::initializer_list<std::uintptr_t> addresses,
            std::uintptr_t replacement, const std::string& function);
  // Puts every slot back.
  void RestoreAll() noexcept { slots_.RestoreAll(); }

  const std::vector<TSaveDLLProc>& Routes() const noexcept { return routes_; }

 private:
  THookedMethodsList slots_;
  std::vector<TSaveDLLProc> routes_;
};

}  // namespace hv
