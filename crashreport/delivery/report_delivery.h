#pragma once
// Report delivery: after the dialog, the report goes by mail (the user's
// mail client with the mailto fallback, an SMTP server, or each
// recipient's mail exchanger) and/or is uploaded (HTTP, HTTPS, FTP), with
// its attachments: further files, a copy of the log, the screenshot, the
// last HTML page and an XML rendering, optionally packed into one tar+gzip
// file. Nothing it writes stays in the temporary folder; after a failure a
// pack may be kept beside the log.
#include <memory>
#include <string>
#include <vector>

#include "crashreport/delivery/delivery_services.h"

namespace hv {

// Delivery is configured (MailMode or WebMode not 0).
bool DeliveryConfigured(const TCrashModuleOptions& options);

// Delivery configured, the report no duplicate, and, when the dialog asked,
// its send box ticked.
bool WillDeliver(const TCrashModuleOptions& options, const DeliveryReport& report);

// Whether the screenshot goes with the report: the dialog's box when the
// dialog was shown, AttachScreenshot otherwise.
bool ScreenshotWanted(const TCrashModuleOptions& options, const DeliveryReport& report);

// What the progress window shows for a step of recipient k of n: "%s %d/%d: "
// with the text "Message", then the step's own text.
std::string ProgressStatusText(const TCrashModuleOptions& options, int recipient, int recipients,
                               DeliveryStep step);

// The temporary screenshot file, "Screenshot.png" in the temporary folder.
std::string ScreenshotFilePath();

class TReportDelivery {
 public:
  TReportDelivery(const TCrashModuleOptions& options, const DeliveryReport& report,
                  DeliveryPlatform& platform, DeliveryEvents& events, DeliveryWarnings& warnings);

  // The whole procedure; true when every way attempted succeeded. Never
  // throws: a failed way is a warning and counts as a failed delivery.
  [[nodiscard]] bool Deliver();

 private:
  struct Attachment {
    std::string Path;
    std::string SentName;
  };

  void WriteTemporaryFiles();
  std::vector<std::string> AttachmentFiles() const;
  void Pack(std::vector<std::string>& files);
  // ActionEvent `before`; `attempt` again while a receiver of
  // ActionErrorEvent `after` asks for it after a failure; ActionEvent `after`.
  [[nodiscard]] bool WithRetries(DeliveryWay way, bool (TReportDelivery::*attempt)());
  [[nodiscard]] bool SendMailOnce();
  [[nodiscard]] bool SendBySmtp(const std::string& body);
  [[nodiscard]] bool SendThroughMailClient(const std::string& body);
  [[nodiscard]] bool UploadOnce();
  void KeepPack(const std::vector<std::string>& files);
  void RemoveTemporaryFiles();
  std::string SentName(const std::string& path) const;
  bool Timestamped() const;

  const TCrashModuleOptions& options_;
  const DeliveryReport& report_;
  DeliveryPlatform& platform_;
  DeliveryEvents& events_;
  DeliveryWarnings& warnings_;

  std::string log_copy_;  // temporary files written, "" when not
  std::string last_page_;
  std::string xml_copy_;
  std::string pack_;
  std::vector<Attachment> attachments_;
};

}  // namespace hv
