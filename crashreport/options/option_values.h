#pragma once
// The values of an option set with their defaults, and the flags its flag
// fields hold: what a module's options are, apart from how they change and
// reach other modules (module_options.h) or are stored (options_storage.h).
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "crashreport/options/crash_texts.h"
#include "crashreport/options/flag_set.h"

namespace hv {

// What goes into the report and where the log goes (LogFlags).
enum class LogFlag : std::uint8_t {
  kNoDuplicateReports = 0x01,
  kAskReproduceSteps = 0x02,
  kNewVersionClearsLog = 0x04,
  kComputerNameInLogName = 0x08,
  kModulesSection = 0x10,
  kCpuSection = 0x20,
};
using LogFlagSet = FlagSet<LogFlag>;

// How a report is sent (SendFlags).
enum class SendFlag : std::uint16_t {
  kShowSendProgress = 0x0001,
  kShowSendResult = 0x0002,
  kSendWholeLog = 0x0004,
  kAttachXmlLog = 0x0008,
  kAttachScreenshot = 0x0010,
  kScreenshotActiveWindow = 0x0020,
  kAttachLastWebPage = 0x0040,
  kSendInBackground = 0x0080,
  kTimestampAttachments = 0x0100,
  kPackAttachments = 0x0200,
};
using SendFlagSet = FlagSet<SendFlag>;

// What the error dialog shows and how (DialogFlags).
enum class DialogFlag : std::uint8_t {
  kShowDialog = 0x01,
  kSendChecked = 0x02,
  kScreenshotChecked = 0x04,
  kShowCopyOption = 0x08,
  kShowDetailsButton = 0x10,
  kStartDetailed = 0x20,
  kStayOnTop = 0x40,
  kCustomFrame = 0x80,
};
using DialogFlagSet = FlagSet<DialogFlag>;

// What the call stacks name and of which threads (CallStackFlags).
enum class CallStackFlag : std::uint8_t {
  kShowExportNames = 0x01,
  kShowPackageNames = 0x02,
  kRuntimeThreadStacks = 0x04,
  kOtherThreadStacks = 0x08,
  kShowLineOffsets = 0x10,
};
using CallStackFlagSet = FlagSet<CallStackFlag>;

// What the module does around a report (BehaviourFlags).
enum class BehaviourFlag : std::uint8_t {
  kRecordErrorTimes = 0x01,
  kPauseRuntimeThreads = 0x02,
  kKeepMainThreadRunning = 0x04,
  kPauseOtherThreads = 0x08,
  kUseMainModuleOptions = 0x10,
  kClipboardOnSendFailure = 0x20,
  kKeepPackOnSendFailure = 0x40,
};
using BehaviourFlagSet = FlagSet<BehaviourFlag>;

// How reports are mailed (MailMode): not at all, through the user's mail
// client, through the configured SMTP server, or straight to each
// recipient's mail exchanger.
enum class MailMode : std::uint8_t { kNone = 0, kMailClient = 1, kSmtpServer = 2, kDirectSmtp = 3 };
inline constexpr MailMode kLastMailMode = MailMode::kDirectSmtp;

// How reports are uploaded (WebMode).
enum class WebMode : std::uint8_t { kNone = 0, kHttp = 1, kHttps = 2, kFtp = 3 };
inline constexpr WebMode kLastWebMode = WebMode::kFtp;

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
  hv::LogFlagSet LogFlags{LogFlag::kModulesSection, LogFlag::kCpuSection};
  hv::SendFlagSet SendFlags{SendFlag::kShowSendProgress, SendFlag::kAttachScreenshot,
                            SendFlag::kAttachLastWebPage};
  std::uint8_t FirstTab = 0;
  std::int32_t LogCapacity = 32;
  std::int32_t TerminateButtonThreshold = 3;
  std::string LogLocation;
  std::string MailRecipients;
  std::string MailSubject;
  std::string MailBody;
  hv::MailMode MailMode = hv::MailMode::kNone;
  hv::WebMode WebMode = hv::WebMode::kNone;
  std::string ExtraFiles;
  hv::DialogFlagSet DialogFlags{DialogFlag::kShowDialog, DialogFlag::kSendChecked,
                                DialogFlag::kScreenshotChecked, DialogFlag::kShowCopyOption,
                                DialogFlag::kShowDetailsButton};
  std::int32_t AutoCloseSecs = 0;
  std::string SupportLink;
  std::string WebPageTemplate = kDefaultWebPageTemplate;
  std::uint8_t CrashLoopAction = 1;
  std::int32_t CrashLoopCount = 10;
  std::int32_t CrashLoopMinutes = 1;
  hv::CallStackFlagSet CallStackFlags{
      CallStackFlag::kShowExportNames, CallStackFlag::kShowPackageNames,
      CallStackFlag::kRuntimeThreadStacks, CallStackFlag::kOtherThreadStacks};
  hv::BehaviourFlagSet BehaviourFlags{BehaviourFlag::kUseMainModuleOptions,
                                      BehaviourFlag::kClipboardOnSendFailure};
  std::string UploadUrl;
  std::uint32_t UploadPort = 0;
  std::string UploadPassword;
  std::string UploadUser;
  bool Enabled = true;

  bool operator==(const CrashOptionValues&) const = default;
};

}  // namespace hv
