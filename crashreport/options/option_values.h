#pragma once
// The values of an option set with their defaults, and the flags its flag
// fields hold: what a module's options are, apart from how they change and
// reach other modules (module_options.h) or are stored (options_storage.h).
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "crashreport/options/crash_texts.h"

namespace hv {

// LogFlags
inline constexpr std::uint8_t NoDuplicateReports = 0x01;
inline constexpr std::uint8_t AskReproduceSteps = 0x02;
inline constexpr std::uint8_t NewVersionClearsLog = 0x04;
inline constexpr std::uint8_t ComputerNameInLogName = 0x08;
inline constexpr std::uint8_t ModulesSection = 0x10;
inline constexpr std::uint8_t CpuSection = 0x20;

// SendFlags
inline constexpr std::uint16_t ShowSendProgress = 0x0001;
inline constexpr std::uint16_t ShowSendResult = 0x0002;
inline constexpr std::uint16_t SendWholeLog = 0x0004;
inline constexpr std::uint16_t AttachXmlLog = 0x0008;
inline constexpr std::uint16_t AttachScreenshot = 0x0010;
inline constexpr std::uint16_t ScreenshotActiveWindow = 0x0020;
inline constexpr std::uint16_t AttachLastWebPage = 0x0040;
inline constexpr std::uint16_t SendInBackground = 0x0080;
inline constexpr std::uint16_t TimestampAttachments = 0x0100;
inline constexpr std::uint16_t PackAttachments = 0x0200;

// DialogFlags
inline constexpr std::uint8_t ShowDialog = 0x01;
inline constexpr std::uint8_t SendChecked = 0x02;
inline constexpr std::uint8_t ScreenshotChecked = 0x04;
inline constexpr std::uint8_t ShowCopyOption = 0x08;
inline constexpr std::uint8_t ShowDetailsButton = 0x10;
inline constexpr std::uint8_t StartDetailed = 0x20;
inline constexpr std::uint8_t StayOnTop = 0x40;
inline constexpr std::uint8_t CustomFrame = 0x80;

// CallStackFlags
inline constexpr std::uint8_t ShowExportNames = 0x01;
inline constexpr std::uint8_t ShowPackageNames = 0x02;
inline constexpr std::uint8_t RuntimeThreadStacks = 0x04;
inline constexpr std::uint8_t OtherThreadStacks = 0x08;
inline constexpr std::uint8_t ShowLineOffsets = 0x10;

// BehaviourFlags
inline constexpr std::uint8_t RecordErrorTimes = 0x01;
inline constexpr std::uint8_t PauseRuntimeThreads = 0x02;
inline constexpr std::uint8_t KeepMainThreadRunning = 0x04;
inline constexpr std::uint8_t PauseOtherThreads = 0x08;
inline constexpr std::uint8_t UseMainModuleOptions = 0x10;
inline constexpr std::uint8_t ClipboardOnSendFailure = 0x20;
inline constexpr std::uint8_t KeepPackOnSendFailure = 0x40;

// One bit per item of the report's General section, bit i for the i-th item
// (1.1 is bit 0, 6.6 bit 32).
inline constexpr int kGeneralFieldCount = 33;
using GeneralFieldSet = std::bitset<kGeneralFieldCount>;

// Used when no sender is configured: a syntactically valid address of a
// reserved domain, so that no real mailbox is ever named by accident.
inline constexpr const char* kPlaceholderMailSender = "crashlog@example.invalid";

// A log always has room for the report being stored: a capacity of 0 is 1.
constexpr std::int32_t UsableLogCapacity(std::int32_t capacity) noexcept {
  return capacity == 0 ? 1 : capacity;
}

extern const char* const kDefaultWebPageTemplate;

// Every field of an option set except the module file name, with its default.
struct CrashOptionValues {
  std::string MailSender = kPlaceholderMailSender;
  std::string MailServerHost;
  std::string MailServerUser;
  std::string MailServerPassword;
  std::uint16_t MailServerPort = 25;
  std::uint8_t AfterErrorAction = 1;
  bool HangWatch = false;
  std::int32_t HangTimeoutSecs = 60;
  std::string HangMessage = "The application seems to be frozen.";
  GeneralFieldSet GeneralFields = GeneralFieldSet().set();
  std::vector<std::string> FilterClasses;
  std::vector<std::string> FilterMessages;
  CrashTexts Texts = DefaultCrashTexts();
  bool FilterEnabled = true;
  bool LogInMailBody = false;
  bool TerminateButton = true;
  bool SaveLog = true;
  std::uint8_t LogFlags = 0x30;
  std::uint16_t SendFlags = 0x0051;
  std::uint8_t FirstTab = 0;
  std::int32_t LogCapacity = 32;
  std::int32_t TerminateButtonThreshold = 3;
  std::string LogLocation;
  std::string MailRecipients;
  std::string MailSubject;
  std::string MailBody;
  std::uint8_t MailMode = 0;
  std::uint8_t WebMode = 0;
  std::string ExtraFiles;
  std::uint8_t DialogFlags = 0x1F;
  std::int32_t AutoCloseSecs = 0;
  std::string SupportLink;
  std::string WebPageTemplate = kDefaultWebPageTemplate;
  std::uint8_t CrashLoopAction = 1;
  std::int32_t CrashLoopCount = 10;
  std::int32_t CrashLoopMinutes = 1;
  std::uint8_t CallStackFlags = 0x0F;
  std::uint8_t BehaviourFlags = 0x30;
  std::string UploadUrl;
  std::uint32_t UploadPort = 0;
  std::string UploadPassword;
  std::string UploadUser;
  bool Enabled = true;

  bool operator==(const CrashOptionValues&) const = default;
};

}  // namespace hv

