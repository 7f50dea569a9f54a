#pragma once
// What report delivery needs from around it: the report, the report flow's
// events and warnings, and the platform's ways of sending (the mail
// client, the mail handler, SMTP, the upload library, the clipboard,
// message boxes and the progress window). The report flow connects them;
// the tests drive delivery through the same interfaces.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "crashreport/delivery/send_outcome.h"
#include "crashreport/delivery/smtp_client.h"
#include "crashreport/delivery/upload_request.h"
#include "crashreport/options/module_options.h"

namespace hv {

// One report as delivery sends it. Everything is held by value: a delivery
// in the background outlives the report procedure.
struct DeliveryReport {
  std::string ReportText;
  std::string TextToSend;    // ReportText, or the whole log with SendWholeLog
  std::string LogFileName;   // the ".clf" file (its folder keeps failed packs)
  DateTime ReportTime;       // for timestamped names
  std::string DateText;      // the report's date, for the mail's Date header
  std::string LastHtmlPage;  // the last page a CGI program wrote
  bool CgiProgram = false;
  bool WindowedProgram = true;
  bool Duplicate = false;
  bool DialogShown = false;       // the user was asked, in a dialog on screen
  bool SendTicked = false;        // the dialog's send box
  bool ScreenshotTicked = false;  // the dialog's screenshot box
};

// The steps the progress window names after "Message n/m: ".
enum class DeliveryStep { kResolvingDns, kConnecting, kConnected, kSending };

class DeliveryProgress {
 public:
  virtual ~DeliveryProgress() = default;
  virtual void SetStatus(int recipient, int recipients, DeliveryStep step) = 0;
  virtual void SetPercent(int percent) = 0;
};

// The internal warnings of delivery (TCrashLogErrorCode of the report flow).
enum class DeliveryFailure { kEmailMapi, kEmailShell, kEmailSmtp, kWebHttp, kWebHttps, kWebFtp };
const char* DeliveryFailureCodeName(DeliveryFailure failure);

// The ways a report leaves the workstation. Each is announced before it is
// tried (a receiver may veto it) and after it is done; a receiver may ask
// for another try after a failure.
enum class DeliveryWay { kEmail, kUpload };

class DeliveryEvents {
 public:
  virtual ~DeliveryEvents() = default;
  // False when a receiver vetoed.
  virtual bool BeforeSending(DeliveryWay way) = 0;
  // True when a receiver asks for another try.
  virtual bool RetryAfterFailure(DeliveryWay way) = 0;
  virtual void AfterSending(DeliveryWay way) = 0;
  virtual void Attachments(std::vector<std::string>& files) = 0;
  virtual void WebFields(std::vector<std::string>& names, std::vector<std::string>& values) = 0;
};

class DeliveryWarnings {
 public:
  virtual ~DeliveryWarnings() = default;
  // `progress_open`: the progress window is showing, so the message also
  // shows in an "Error." box.
  virtual void Warn(DeliveryFailure failure, const std::string& message, bool progress_open) = 0;
};

// A message for the user's mail client.
struct MailClientMessage {
  std::string Subject;
  std::string Body;
  std::vector<std::string> Recipients;
  struct File {
    std::string Path;
    std::string SentName;
  };
  std::vector<File> Files;
  bool ShowComposeWindow = false;
};

// One message by SMTP: one connection, one recipient.
struct SmtpJob {
  // The SMTP server's host name; with DirectToExchanger, the recipient's
  // mail domain, whose mail exchanger takes the message.
  std::string Host;
  bool DirectToExchanger = false;
  SmtpEnvelope Envelope;  // all but the address, which the host gives
};

// What one SMTP connection reports as it goes.
class SmtpProgress {
 public:
  virtual ~SmtpProgress() = default;
  virtual void Step(DeliveryStep step) = 0;
  virtual void Percent(int percent) = 0;
};

struct UploadJob {
  hv::WebMode WebMode = hv::WebMode::kHttp;
  UploadTarget Target;
  int Port = 0;  // 0: the scheme's default
  std::string User;
  std::string Password;
  std::vector<UploadFile> Files;
  std::vector<std::string> FieldNames;
  std::vector<std::string> FieldValues;
  std::string Boundary;
};

// The ways of sending; each failure's text is the message of its warning.
class DeliveryPlatform {
 public:
  virtual ~DeliveryPlatform() = default;
  // Simple MAPI of the default mail client.
  virtual SendOutcome SendThroughMailClient(const MailClientMessage& message) = 0;
  // Starts the registered mailto handler and waits for it to end.
  virtual SendOutcome OpenMailtoLink(const std::string& url) = 0;
  // One connection of the module's SMTP client, to the server or to the
  // mail exchanger the DNS servers name.
  virtual SendOutcome SendBySmtp(const SmtpJob& job, SmtpProgress& progress) = 0;
  // Through WinINet; `progress` may be null.
  virtual SendOutcome Upload(const UploadJob& job, DeliveryProgress* progress) = 0;
  virtual std::string LocalHostName() = 0;
  virtual std::uint32_t TickCount() = 0;
  virtual std::uint16_t RandomBelow65535() = 0;
  virtual void PutOnClipboard(const std::string& text) = 0;
  // The ShowSendResult box: caption Texts[0], the information or error icon.
  virtual void ShowSendResult(const std::string& caption, const std::string& text,
                              bool success) = 0;
  // The progress window, when shown (ShowSendProgress in a windowed
  // program); null otherwise. Closed when the returned object goes.
  virtual std::unique_ptr<DeliveryProgress> OpenProgress(const TCrashModuleOptions& options) = 0;
};

}  // namespace hv
