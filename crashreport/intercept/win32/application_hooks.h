#pragma once
// The window layer's application-level exception handler and its
// show-exception routine, found by their numbers in the program's
// build-time hook table and patched to replacements that hand the
// exception to ExceptionManager (mode 1) and run the original only when it
// answers 1: the report replaces the framework's standard error box.
//
// Both routines are members of the window layer's application object that
// take the escaping exception as a std::exception_ptr:
//   void TApplication::HandleException(std::exception_ptr) noexcept
//   void TApplication::ShowException(std::exception_ptr)
#include <cstdint>
#include <optional>

namespace hv {

// Numbers of the hook table (the build names the routines:
// cmake/HvBuildTimeData.cmake).
inline constexpr std::uint8_t kApplicationHandlerRoutine = 0;
inline constexpr std::uint8_t kShowExceptionRoutine = 1;

struct ApplicationHook {
  std::uintptr_t Replacement = 0;
  // Receives the address that calls the original (the trampoline).
  std::uint64_t* Original = nullptr;
};

// None for a number the module does not patch.
std::optional<ApplicationHook> ApplicationHookFor(std::uint8_t routine_number);

}  // namespace hv
