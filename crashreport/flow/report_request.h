#pragma once
// What the dispatch step hands to the report procedure: the exception, where
// and how it reached the module, and the state of the thread it is about.
#include <cstdint>
#include <optional>
#include <string>

#include "crashreport/flow/reported_exception.h"
#include "crashreport/report/cpu_state.h"

namespace hv {

// Modes of ExceptionManager.
namespace manager_mode {
inline constexpr std::uint8_t kHandOver = 0;     // thread hooks, the runtime's unhandled exceptions
inline constexpr std::uint8_t kApplication = 1;  // the window layer's application handlers
inline constexpr std::uint8_t kWebRequest = 2;   // web request handlers (not in this program)
}  // namespace manager_mode

struct TExceptNotifyParams {
  std::optional<TCrashRegisters> Context;  // registers at the raise
  std::uint64_t StackTop = 0;              // highest address of the thread's stack
  std::uint64_t StackPointer = 0;          // at the raise
  std::uint32_t ThreadId = 0;              // the thread the report is about
  std::string FocusedClass;                // window class of the focused window
  std::string FocusedText;                 // its text; a password edit's shows "*"s
};

// FocusedText of a window: with the password style in an edit class, every
// character becomes "*".
std::string FocusedWindowText(const std::string& class_name, const std::string& text,
                              bool password_style);

struct ReportRequest {
  ReportedException Exception;
  std::uintptr_t ModuleHandle = 0;  // the module that handed the exception over
  std::uint8_t Mode = manager_mode::kHandOver;
  TExceptNotifyParams Params;
  // The raising thread's stack from Params.StackPointer up, as it was at a
  // C++ throw: by the time the exception reaches the module the stack has
  // been unwound. Empty when the live stack still holds it.
  std::string StackCopy;
};

}  // namespace hv
