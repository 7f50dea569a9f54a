/*
 * Entry point through which modules of the process hand a C++ exception to the crash reporter.
 * Inside a library it forwards the call to the program's exported ExceptionManager, naming itself
 * as the module when the caller gave none. In the program it turns the exception_ptr into a report
 * request and dispatches it to the active TCrashLog. Whenever no report can be made it returns 1,
 * so the caller keeps its own handling.
 */
#include "crashreport/intercept/win32/exception_manager.h"

#include <exception>

#include "crashreport/intercept/win32/exception_requests.h"
#include "crashreport/module/win32/crash_log.h"
#include "platform/windows/get_function.h"

namespace hv {
namespace {

// The module this code is linked into: a library when built into one, else the program.
HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(reinterpret_cast<void*>(&ExceptionManager)), &module);
  return module;
}

}  // namespace

std::uint8_t ExceptionManager(const void* exception, const void* address, std::uint8_t mode,
                              HMODULE module) noexcept {
  // A library that carries the module hands its exceptions to the program's
  // module, which owns the process's handling.
  const HMODULE self = ThisModule();
  const HMODULE program = GetModuleHandleA(nullptr);
  if (self != program) {
    if (const auto forward =
            win32::GetFunction<decltype(&ExceptionManager)>(program, "ExceptionManager")) {
      // If the program exports no ExceptionManager, the library falls back to handling the
      // exception itself below.
      return forward(exception, address, mode, module != nullptr ? module : self);
    }
  }
  TCrashLog* log = TCrashLog::Active();
  const auto* error = static_cast<const std::exception_ptr*>(exception);
  // No active instance, no pointer or an empty exception_ptr: nothing to report.
  if (log == nullptr || error == nullptr || !*error) return 1;
  try {
    ReportRequest request = CxxExceptionRequest(*error, reinterpret_cast<std::uintptr_t>(address));
    request.Mode = mode;
    request.ModuleHandle = reinterpret_cast<std::uintptr_t>(module != nullptr ? module : self);
    return log->Dispatch(std::move(request));
  } catch (...) {
    return 1;  // no memory for a report: the caller's own handling
  }
}

}  // namespace hv
