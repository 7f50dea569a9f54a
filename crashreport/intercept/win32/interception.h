#pragma once
// How exceptions reach the module in this program: the runtime's terminate
// handler, the process's unhandled-exception filter and a vectored handler
// for stack overflows (last_chance.h); the thread functions routed through
// the import slots of the program and of its C runtime (thread_hooks.h);
// the window layer's application-level routines patched from the program's
// build-time hook table (application_hooks.h). Each is put back on removal,
// in the reverse order.
#include <windows.h>

#include <memory>

#include "crashreport/hook/hooked_routines_list.h"
#include "crashreport/hook/win32/import_routes.h"
#include "crashreport/hook/win32/process_code_memory.h"
#include "crashreport/intercept/win32/last_chance.h"
#include "crashreport/module/win32/module_plugs.h"

namespace hv {

class TInterception final : public Interception {
 public:
  TInterception();
  ~TInterception() override;

  void Install(TCrashLog& log, const TCrashModuleInfo& program) override;
  void Remove() noexcept override;

 private:
  void InstallRuntimeHooks(TCrashLog& log);
  void RouteThreadFunctions();
  void PatchApplicationRoutines(TCrashLog& log, const TCrashModuleInfo& program);

  ProcessCodeMemory code_memory_;
  THookedRoutinesList patched_routines_{code_memory_, kNativeArchitecture};
  TImportRoutes import_routes_{code_memory_};
  std::unique_ptr<TStackOverflowWatch> stack_overflow_watch_;
  void* vectored_handler_ = nullptr;
  LPTOP_LEVEL_EXCEPTION_FILTER previous_filter_ = nullptr;
  void (*previous_terminate_)() = nullptr;
  bool runtime_hooks_installed_ = false;
};

}  // namespace hv
