#pragma once
// Start-up and shutdown run as named steps. A step that fails is handed to
// the internal-error handler once that exists (the section names the step
// and its routine's address) and is abandoned without a message; before
// that, the failure stops the program with the critical-error text. Whether
// the handler exists is asked when a step fails: "CrashLog.Init" installs it
// as its first action, and a failure later in that step is silent.
#include <cstdint>
#include <functional>
#include <string>

namespace hv {

struct StartupStep {
  const char* Name = "";
  std::uint64_t RoutineAddress = 0;
  std::function<void()> Routine;
};

struct StartupFailureHandling {
  // None: no handler yet.
  std::function<bool()> HandlerInstalled;
  std::function<void(const std::string& section, const std::string& message)> InternalError;
  // Shows the text and ends the program.
  std::function<void(const std::string& text)> Stop;
};

// False when the step failed.
bool RunStartupStep(const StartupStep& step, const StartupFailureHandling& handling) noexcept;

}  // namespace hv
