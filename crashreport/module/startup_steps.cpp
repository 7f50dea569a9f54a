/*
 * Runs one start-up or shutdown step and turns any exception it throws into a report or a program
 * stop, never into an exception leaving RunStartupStep.
 */
#include "crashreport/module/startup_steps.h"

#include <exception>

#include "crashreport/flow/internal_errors.h"

namespace hv {
namespace {

void Fail(const StartupStep& step, const StartupFailureHandling& handling,
          const std::string& message) {
  try {
    // The handler is asked for at the moment of failure, not when the step starts. An unset
    // HandlerInstalled counts as no handler, so Stop is used.
    if (handling.HandlerInstalled && handling.HandlerInstalled()) {
      if (handling.InternalError)
        handling.InternalError(StepSectionText(step.Name, step.RoutineAddress), message);
    } else if (handling.Stop) {
      handling.Stop(CriticalErrorText(step.Name, message));
    }
  } catch (...) {
    // Nothing is left to tell the failure to: the program goes on.
  }
}

}  // namespace

bool RunStartupStep(const StartupStep& step, const StartupFailureHandling& handling) noexcept {
  try {
    step.Routine();
    return true;
  } catch (const std::exception& error) {
    Fail(step, handling, error.what());
  } catch (...) {
    // An exception that is not a std::exception has no text, so the message is empty.
    Fail(step, handling, std::string());
  }
  return false;
}

}  // namespace hv
