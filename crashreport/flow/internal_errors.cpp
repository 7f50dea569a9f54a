/*
 * Formats the module's internal warnings and errors as one-line texts. Each one quotes its
 * message, writes addresses with HexText at eight digits, and names either the error code or the
 * section where the failure happened: a start-up step with its routine's address, or a report
 * stage.
 */
#include "crashreport/flow/internal_errors.h"

#include "crashreport/machine/hex_text.h"

namespace hv {
namespace {

// The module's own addresses are written like 32-bit ones whatever the
// build: these texts are read by people and tools of either.
std::string Address8(std::uint64_t address) {
  return HexText(address, 8);
}

}  // namespace

const char* CrashLogErrorCodeName(TCrashLogErrorCode code) {
  switch (code) {
    case TCrashLogErrorCode::ceNone: return "ceNone";
    case TCrashLogErrorCode::ceShowError: return "ceShowError";
    case TCrashLogErrorCode::ceLogError: return "ceLogError";
    case TCrashLogErrorCode::ceEmailMAPIError: return "ceEmailMAPIError";
    case TCrashLogErrorCode::ceEmailShellError: return "ceEmailShellError";
    case TCrashLogErrorCode::ceEmailSMTPError: return "ceEmailSMTPError";
    case TCrashLogErrorCode::ceWebHTTPError: return "ceWebHTTPError";
    case TCrashLogErrorCode::ceWebHTTPSError: return "ceWebHTTPSError";
    case TCrashLogErrorCode::ceWebFTPError: return "ceWebFTPError";
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer; it
  // is named like ceNone.
  return "ceNone";
}

std::string InternalWarningText(TCrashLogErrorCode code, std::uint64_t exception_address,
                                const std::string& message) {
  return std::string("[WARNING] - Code: ") + CrashLogErrorCodeName(code) +
         " - Address: " + Address8(exception_address) + " - Message: \"" + message + "\"";
}

std::string InternalErrorText(const std::string& section, std::uint64_t address,
                              const std::string& message) {
  return "[ERROR] - Section: " + section + " - Address: " + Address8(address) + " - Message: \"" +
         message + "\"";
}

std::string StepSectionText(const std::string& step_name, std::uint64_t routine_address) {
  return step_name + " (Address: " + Address8(routine_address) + ")";
}

std::string CriticalErrorText(const std::string& step_name, const std::string& message) {
  // An empty message gives only the generic text, without the step's name.
  if (message.empty()) return "General internal error.";
  // CR LF puts the error on a second line: step "Load" with message "x" gives Critical error at:
  // "Load", then Error: "x". on the next line.
  return "Critical error at: \"" + step_name + "\"\r\nError: \"" + message + "\".";
}

std::string StageSectionText(int stage_code) {
  return "StageCode = " + std::to_string(stage_code);
}

}  // namespace hv
