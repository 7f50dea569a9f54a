#include "crashreport/intercept/win32/application_hooks.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <exception>

#include "crashreport/flow/report_request.h"
#include "crashreport/intercept/win32/exception_manager.h"

namespace hv {
namespace {

// The replacements are member routines, so that they are called the way the
// window layer's members are (32-bit code passes the object in ECX); their
// object is the window layer's application object, which they never touch.
class ApplicationReplacement {
 public:
  void HandleException(std::exception_ptr error) noexcept;
  void ShowException(std::exception_ptr error) noexcept;
};
using ApplicationRoutine = void (ApplicationReplacement::*)(std::exception_ptr);

// A member routine's code address, and the member routine at an address:
// for a routine that is not virtual, the first half of the member pointer.
std::uintptr_t CodeOf(ApplicationRoutine routine) {
  static_assert(sizeof routine >= sizeof(std::uintptr_t));
  std::uintptr_t code = 0;
  std::memcpy(&code, &routine, sizeof code);
  return code;
}

ApplicationRoutine RoutineAt(std::uint64_t code) {
  ApplicationRoutine routine = nullptr;
  const auto address = static_cast<std::uintptr_t>(code);
  std::memcpy(&routine, &address, sizeof address);
  return routine;
}

std::uint64_t original_handler = 0;
std::uint64_t original_show = 0;
// The show-exception replacement reports nothing while the handler's runs:
// one exception is never reported twice.
std::atomic<int> handler_running{0};

std::uint8_t ManageApplicationException(const std::exception_ptr& error) noexcept {
  return ExceptionManager(&error, nullptr, manager_mode::kApplication, GetModuleHandleA(nullptr));
}

void CallOriginal(std::uint64_t original, ApplicationReplacement* application,
                  const std::exception_ptr& error) noexcept {
  if (original == 0) return;
  try {
    (application->*RoutineAt(original))(error);
  } catch (...) {
    // The framework's own error box failed too: nobody is left to tell.
  }
}

void ApplicationReplacement::HandleException(std::exception_ptr error) noexcept {
  ++handler_running;
  if (ManageApplicationException(error) == 1) CallOriginal(original_handler, this, error);
  --handler_running;
}

void ApplicationReplacement::ShowException(std::exception_ptr error) noexcept {
  if (handler_running == 0 && ManageApplicationException(error) == 0) return;
  CallOriginal(original_show, this, error);
}

}  // namespace

std::optional<ApplicationHook> ApplicationHookFor(std::uint8_t routine_number) {
  switch (routine_number) {
    case kApplicationHandlerRoutine:
      return ApplicationHook{CodeOf(&ApplicationReplacement::HandleException), &original_handler};
    case kShowExceptionRoutine:
      return ApplicationHook{CodeOf(&ApplicationReplacement::ShowException), &original_show};
    default: return std::nullopt;
  }
}

}  // namespace hv
