#pragma once
// The module's own failures. They never escape: a failed step of the report
// is an internal warning and the report goes on; a failure of the report
// procedure itself, or of a start-up step once the handler is installed, is
// an internal error. Both go to the debugger output.
#include <cstdint>
#include <string>

namespace hv {

enum class TCrashLogErrorCode {
  ceNone,
  ceShowError,
  ceLogError,
  ceEmailMAPIError,
  ceEmailShellError,
  ceEmailSMTPError,
  ceWebHTTPError,
  ceWebHTTPSError,
  ceWebFTPError,
};

const char* CrashLogErrorCodeName(TCrashLogErrorCode code);

// "[WARNING] - Code: %s - Address: %s - Message: \"%s\""
std::string InternalWarningText(TCrashLogErrorCode code, std::uint64_t exception_address,
                                const std::string& message);
// "[ERROR] - Section: %s - Address: %s - Message: \"%s\""
std::string InternalErrorText(const std::string& section, std::uint64_t address,
                              const std::string& message);

// The section of a failed start-up or shutdown step: "%s (Address: %s)".
std::string StepSectionText(const std::string& step_name, std::uint64_t routine_address);
// What stops the program when a step fails before the handler exists.
std::string CriticalErrorText(const std::string& step_name, const std::string& message);

// The section of a failure of the report procedure: its stage.
std::string StageSectionText(int stage_code);

}  // namespace hv
