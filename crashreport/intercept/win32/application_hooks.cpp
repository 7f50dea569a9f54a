#include "crashreport/intercept/win32/application_hooks.h"

#include <windows.h>

#include <atomic>
#include <exception>

#include "crashreport/intercept/report_request.h"
#include "crashreport/intercept/win32/exception_manager.h"

// Member routines of 32-bit code take their object in ECX.
#if defined(__i386__)
#define HV_MEMBER_CALL __attribute__((thiscall))
#else
#define HV_MEMBER_CALL
#endif

namespace hv {
namespace {

using ApplicationRoutine = void(HV_MEMBER_CALL*)(void* application, std::exception_ptr error);

std::uint64_t original_handler = 0;
std::uint64_t original_show = 0;
// The show-exception replacement reports nothing while the handler's runs:
// one exception is never reported twice.
std::atomic<int> handler_running{0};

std::uint8_t ManageApplicationException(const std::exception_ptr& error) noexcept {
  return ExceptionManager(&error, nullptr, manager_mode::kApplication, GetModuleHandleA(nullptr));
}

void CallOriginal(std::uint64_t original, void* application, const std::exception_ptr& error) noexcept {
  if (original == 0) return;
  try {
    reinterpret_cast<ApplicationRoutine>(static_cast<std::uintptr_t>(original))(application, error);
  } catch (...) {
    // The framework's show-exception routine failed too: nobody is left to
    // tell.
  }
}

void HV_MEMBER_CALL ReplacementHandleException(void* application, std::exception_ptr error) noexcept {
  ++handler_running;
  if (ManageApplicationException(error) == 1) CallOriginal(original_handler, application, error);
  --handler_running;
}

void HV_MEMBER_CALL ReplacementShowException(void* application, std::exception_ptr error) noexcept {
  if (handler_running == 0 && ManageApplicationException(error) == 0) return;
  CallOriginal(original_show, application, error);
}

}  // namespace

std::optional<ApplicationHook> ApplicationHookFor(std::uint8_t routine_number) {
  switch (routine_number) {
    case kApplicationHandlerRoutine:
      return ApplicationHook{reinterpret_cast<std::uintptr_t>(&ReplacementHandleException), &original_handler};
    case kShowExceptionRoutine:
      return ApplicationHook{reinterpret_cast<std::uintptr_t>(&ReplacementShowException), &original_show};
    default: return std::nullopt;
  }
}

}  // namespace hv
