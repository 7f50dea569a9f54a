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

// The texts by their numbers (Texts[n]), named as the system shows them.
enum class CrashText : int {
  // Captions and the dialog's tabs, buttons and boxes.
  kInformationCaption = 0,
  kQuestionCaption = 1,
  kErrorCaption = 2,
  kIntroduction = 3,
  kGeneral = 4,
  kGeneralInformation = 5,
  kCallStack = 6,
  kCallStackInformation = 7,
  kModules = 8,
  kModulesInformation = 9,
  kCpu = 10,
  kCpuInformation = 11,
  kOther = 12,
  kOtherInformation = 13,
  kOk = 14,
  kTerminate = 15,
  kRestart = 16,
  kDetails = 17,
  kSendReport = 18,
  kAttachScreenshot = 19,
  kCopyToClipboard = 20,
  kSupportLink = 21,

  // The General section's headers and labels, in its order (22..60).
  kApplication = 22,
  kStartDate = 23,
  kNameDescription = 24,
  kVersionNumber = 25,
  kParameters = 26,
  kCompilationDate = 27,
  kException = 28,
  kExceptionDate = 29,
  kExceptionAddress = 30,
  kExceptionModule = 31,
  kExceptionType = 32,
  kExceptionMessage = 33,
  kActiveControls = 34,
  kFormClass = 35,
  kFormText = 36,
  kControlClass = 37,
  kControlText = 38,
  kComputer = 39,
  kComputerName = 40,
  kUser = 41,
  kTotalMemory = 42,
  kFreeMemory = 43,
  kTotalDisk = 44,
  kFreeDisk = 45,
  kSystemUpTime = 46,
  kProcessor = 47,
  kDisplayMode = 48,
  kOperatingSystem = 49,
  kSystemType = 50,
  kBuildNumber = 51,
  kUpdate = 52,
  kLanguage = 53,
  kNetwork = 54,
  kIpAddress = 55,
  kSubmask = 56,
  kGateway = 57,
  kDns1 = 58,
  kDns2 = 59,
  kDhcp = 60,

  // The Other section; the call-stack columns (62..67) and thread headings.
  kCustomInformation = 61,
  kColumnAddress = 62,
  kColumnModule = 63,
  kColumnUnit = 64,
  kColumnClass = 65,
  kColumnProcedure = 66,
  kColumnLine = 67,
  kMain = 68,
  kExceptionThread = 69,
  kRunningThread = 70,
  kCallingThread = 71,
  kId = 72,
  kPriority = 73,
  kThreadClass = 74,

  // The delivery progress window and the reproduction-steps window.
  kSendCaption = 75,
  kMessage = 76,
  kResolvingDns = 77,
  kConnecting = 78,
  kConnected = 79,
  kSendingMessage = 80,
  kRequest = 81,
  kRequestPrompt = 82,
  kRequestOk = 83,

  // The module columns (84..90), the CPU section, the result of sending.
  kModuleHandle = 84,
  kModuleName = 85,
  kModuleDescription = 86,
  kModuleVersion = 87,
  kModuleSize = 88,
  kModuleModified = 89,
  kModulePath = 90,
  kRegisters = 91,
  kStack = 92,
  kMemoryDump = 93,
  kSentOk = 94,
  kSentFailed = 95,
};

constexpr int IndexOf(CrashText text) {
  return static_cast<int>(text);
}
// A text of a run that starts at `first` (table columns, a tab's caption and
// header, the steps of sending).
constexpr CrashText operator+(CrashText first, int offset) {
  return static_cast<CrashText>(IndexOf(first) + offset);
}

}  // namespace hv
