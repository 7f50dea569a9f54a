/*
 * Puts the module's interception in place and takes it out. Install runs four steps in order: it
 * hands the real thread functions to the hooks, registers the runtime handlers, routes the thread
 * functions through import slots, and patches the program's routines from its hook table. Remove
 * undoes what was done, using the installed flag and the restore lists. The destructor calls
 * Remove, so a failed or skipped install still leaves nothing behind.
 */
#include "crashreport/intercept/win32/interception.h"

#include <exception>
#include <optional>
#include <string>

#include "crashreport/callstack/build_time_data.h"
#include "crashreport/flow/internal_errors.h"
#include "crashreport/hook/hook_errors.h"
#include "crashreport/intercept/win32/application_hooks.h"
#include "crashreport/intercept/win32/thread_hooks.h"
#include "crashreport/module/win32/crash_log.h"
#include "platform/windows/get_function.h"

namespace hv {
namespace {

// A function's address as each system library of the process exports it:
// a module may import it from kernel32 or from the library kernel32 hands
// it on to.
std::uintptr_t ExportedBy(const char* library, const char* function) {
  return reinterpret_cast<std::uintptr_t>(
      win32::GetFunction<void (*)()>(GetModuleHandleA(library), function));
}

}  // namespace

TInterception::TInterception() = default;

TInterception::~TInterception() {
  Remove();
}

void TInterception::Install(TCrashLog& log, const TCrashModuleInfo& program) {
  // Set first: the routed hooks and the watch's own thread call these real functions, and they
  // must be in place before any route can be taken.
  SetRealThreadFunctions(log.Real());
  InstallRuntimeHooks(log);
  RouteThreadFunctions();
  PatchApplicationRoutines(log, program);
}

void TInterception::InstallRuntimeHooks(TCrashLog& log) {
  stack_overflow_watch_ = std::make_unique<TStackOverflowWatch>(log);
  // The watch exists before the vectored handler is added, so a stack overflow never finds the
  // handler without its watch.
  SetStackOverflowWatch(stack_overflow_watch_.get());
  previous_terminate_ = std::set_terminate(TerminateHandler);
  previous_filter_ = SetUnhandledExceptionFilter(LastChanceFilter);
  // LastChanceFilter hands C++ exceptions on to this earlier filter.
  SetPreviousUnhandledFilter(previous_filter_);
  // The first argument 1 places the handler ahead of the others already registered.
  vectored_handler_ = AddVectoredExceptionHandler(1, VectoredExceptionHandler);
  runtime_hooks_installed_ = true;
}

void TInterception::RouteThreadFunctions() {
  struct Route {
    const char* Name;
    std::uintptr_t Replacement;
  };
  const Route routes[] = {
      {"CreateThread", reinterpret_cast<std::uintptr_t>(&HookedCreateThread)},
      {"ResumeThread", reinterpret_cast<std::uintptr_t>(&HookedResumeThread)},
      {"ExitThread", reinterpret_cast<std::uintptr_t>(&HookedExitThread)},
  };
  HMODULE modules[] = {GetModuleHandleA(nullptr), RuntimeModule()};
  // When the runtime module is missing or is the program itself, with the runtime linked in, only
  // the program's imports are routed, so no module is routed twice.
  const std::size_t count = modules[1] == nullptr || modules[1] == modules[0] ? 1 : 2;
  for (const Route& route : routes) {
    // A module's import slot may hold either library's export, so both addresses are matched.
    const std::uintptr_t kernel32 = ExportedBy("kernel32.dll", route.Name);
    const std::uintptr_t kernelbase = ExportedBy("kernelbase.dll", route.Name);
    for (std::size_t i = 0; i < count; ++i) {
      import_routes_.Route(modules[i], {kernel32, kernelbase}, route.Replacement, route.Name);
    }
  }
}

void TInterception::PatchApplicationRoutines(TCrashLog& log, const TCrashModuleInfo& program) {
  for (const HookTableEntry& entry : program.Hooks) {
    const std::optional<ApplicationHook> hook = ApplicationHookFor(entry.RoutineNumber);
    // Routine numbers that have no application hook are left unpatched.
    if (!hook) continue;
    const std::string name = HookedRoutineName(entry.RoutineNumber);
    // The patched address is the program's base plus kHookOffsetBase plus the entry's offset. The
    // original is stored so the replacement can call on to it.
    try {
      *hook->Original = patched_routines_.Hook(
          program.Handle + kHookOffsetBase + entry.RoutineOffset, hook->Replacement, name);
    } catch (const std::exception& error) {
      // Not hooked: the framework's own handling stays for that routine, and
      // its failures are not reported. Support must be able to see why.
      log.InternalWarning(
          InternalWarningText(TCrashLogErrorCode::ceNone, entry.RoutineOffset, error.what()));
    }
  }
}

void TInterception::Remove() noexcept {
  // The flag keeps a second call, such as the destructor's call after an explicit Remove, from
  // removing the handlers twice.
  if (runtime_hooks_installed_) {
    RemoveVectoredExceptionHandler(vectored_handler_);
    SetUnhandledExceptionFilter(previous_filter_);
    std::set_terminate(previous_terminate_);
    runtime_hooks_installed_ = false;
  }
  // The pointer is cleared before the watch is destroyed, so the vectored handler cannot load a
  // watch that is gone.
  SetStackOverflowWatch(nullptr);
  stack_overflow_watch_.reset();
  import_routes_.RestoreAll();
  patched_routines_.RestoreAll();
}

}  // namespace hv
