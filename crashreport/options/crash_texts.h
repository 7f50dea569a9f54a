#pragma once
// The user-visible texts of the crash reporter: report labels, dialog
// captions and messages. A program may replace any of them through its
// options; these are the texts a module starts with.
#include <array>
#include <string>

namespace hv {

inline constexpr int kCrashTextCount = 96;
using CrashTexts = std::array<std::string, kCrashTextCount>;

const CrashTexts& DefaultCrashTexts();

// Indices of the texts that the report and the log reader refer to.
namespace crash_text {
inline constexpr int kConsoleIntro = 3;
inline constexpr int kCallStackInformation = 7;
inline constexpr int kModulesInformation = 9;
inline constexpr int kOtherInformation = 13;
inline constexpr int kApplication = 22;    // first of the General section's headers and labels
inline constexpr int kDhcp = 60;           // last of them
inline constexpr int kColumnAddress = 62;  // first of the six call-stack columns
inline constexpr int kMain = 68;
inline constexpr int kExceptionThread = 69;
inline constexpr int kRunningThread = 70;
inline constexpr int kCallingThread = 71;
inline constexpr int kId = 72;
inline constexpr int kPriority = 73;
inline constexpr int kThreadClass = 74;
inline constexpr int kRequest = 81;
inline constexpr int kColumnHandle = 84;  // first of the seven module columns
inline constexpr int kRegisters = 91;
inline constexpr int kStack = 92;
inline constexpr int kMemoryDump = 93;
}  // namespace crash_text

}  // namespace hv
