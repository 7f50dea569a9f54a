/*
 * Sends one crash report by mail, by upload, or both. Deliver writes the temporary copies,
 * collects the attachment files that exist and may pack them into one tar-gzip file. It then runs
 * each configured way through WithRetries, where the events object decides whether to start and
 * whether to retry. Afterwards it may put the report on the clipboard, show the result and keep
 * the pack beside the log, and it always removes its temporary files. The paths log_copy_,
 * last_page_, xml_copy_ and pack_ stay empty until the step that creates them, and the later steps
 * test them for that.
 */
#include "crashreport/delivery/report_delivery.h"

#include <utility>

#include "base/ansi_string.h"
#include "base/path_text.h"
#include "crashreport/delivery/attachment_names.h"
#include "crashreport/delivery/mail_message.h"
#include "crashreport/delivery/mailto_link.h"
#include "crashreport/delivery/tar_gzip_writer.h"
#include "crashreport/log/log_file.h"
#include "crashreport/log/log_xml.h"
#include "platform/file_operations.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"

namespace hv {
namespace {

void WriteTextFile(const std::string& path, const std::string& text) {
  FileStream file(path, FileStream::Mode::kCreate);
  file.WriteBuffer(text.data(), text.size());
}

std::string ReadWholeFile(const std::string& path) {
  FileStream file(path, FileStream::Mode::kOpenRead, FileStream::Share::kDenyNone);
  std::string content(static_cast<std::size_t>(file.Size()), '\0');
  file.ReadBuffer(content.data(), content.size());
  return content;
}

std::string WithReportEnding(std::string text) {
  // The report text ends in three line breaks, without doubling a text that already ends that way.
  if (!EndsWith(text, "\r\n\r\n\r\n")) text += "\r\n\r\n\r\n";
  return text;
}

// The log's name, or a name of its own when the log has none.
std::string LogCopyName(const std::string& log_file_name) {
  const std::string name = FileNamePart(log_file_name);
  // An empty file name part gives "CrashLog.clf".
  return name.empty() ? "CrashLog.clf" : name;
}

// The progress window, when it shows, follows recipient k of n.
class RecipientProgress final : public SmtpProgress {
 public:
  RecipientProgress(DeliveryProgress* window, int recipient, int recipients)
      : window_(window), recipient_(recipient), recipients_(recipients) {}

  void Step(DeliveryStep step) override {
    // With no progress window shown, window_ is null and both calls do nothing.
    if (window_ != nullptr) window_->SetStatus(recipient_, recipients_, step);
  }
  void Percent(int percent) override {
    if (window_ != nullptr) window_->SetPercent(percent);
  }

 private:
  DeliveryProgress* window_;
  int recipient_;
  int recipients_;
};

// The text after the first "@".
std::string MailDomain(const std::string& recipient) {
  const std::size_t at = recipient.find('@');
  return at == std::string::npos ? std::string() : recipient.substr(at + 1);
}

}  // namespace

const char* DeliveryFailureCodeName(DeliveryFailure failure) {
  switch (failure) {
    case DeliveryFailure::kEmailMapi: return "ceEmailMAPIError";
    case DeliveryFailure::kEmailShell: return "ceEmailShellError";
    case DeliveryFailure::kEmailSmtp: return "ceEmailSMTPError";
    case DeliveryFailure::kWebHttp: return "ceWebHTTPError";
    case DeliveryFailure::kWebHttps: return "ceWebHTTPSError";
    // kWebFtp, and any value outside the listed ones, falls through to the FTP name.
    case DeliveryFailure::kWebFtp: break;
  }
  return "ceWebFTPError";
}

bool DeliveryConfigured(const TCrashModuleOptions& options) {
  return options.MailMode() != MailMode::kNone || options.WebMode() != WebMode::kNone;
}

bool WillDeliver(const TCrashModuleOptions& options, const DeliveryReport& report) {
  if (!DeliveryConfigured(options)) return false;
  if (report.Duplicate) return false;
  // Duplicates are never delivered; when the dialog was shown, only a ticked send box delivers.
  return !report.DialogShown || report.SendTicked;
}

bool ScreenshotWanted(const TCrashModuleOptions& options, const DeliveryReport& report) {
  // A shown dialog's tick box overrides the configured flag.
  return report.DialogShown ? report.ScreenshotTicked
                            : options.SendFlags().Has(SendFlag::kAttachScreenshot);
}

std::string ProgressStatusText(const TCrashModuleOptions& options, int recipient, int recipients,
                               DeliveryStep step) {
  return options.Text(CrashText::kMessage) + " " + std::to_string(recipient) + "/" +
         std::to_string(recipients) + ": " +
         options.Text(CrashText::kResolvingDns + static_cast<int>(step));
}

std::string ScreenshotFilePath() {
  return TemporaryFolder() + kScreenshotFileName;
}

TReportDelivery::TReportDelivery(const TCrashModuleOptions& options, const DeliveryReport& report,
                                 DeliveryPlatform& platform, DeliveryEvents& events,
                                 DeliveryWarnings& warnings)
    : options_(options),
      report_(report),
      platform_(platform),
      events_(events),
      warnings_(warnings) {}

bool TReportDelivery::Timestamped() const {
  return options_.SendFlags().Has(SendFlag::kTimestampAttachments);
}

std::string TReportDelivery::SentName(const std::string& path) const {
  return SentNameOf(path, Timestamped(), report_.ReportTime);
}

bool TReportDelivery::Deliver() {
  // Starts true, so delivery with no way configured counts as a success.
  bool delivered = true;
  std::vector<std::string> files;
  try {
    WriteTemporaryFiles();
    files = AttachmentFiles();
    events_.Attachments(files);
    // Checked again after the Attachments event; only files that exist now are packed or attached.
    std::erase_if(files, [](const std::string& file) { return !FileExists(file); });
    if (options_.SendFlags().Has(SendFlag::kPackAttachments) && !files.empty()) Pack(files);
    for (const std::string& file : files) attachments_.push_back({file, SentName(file)});
    // With a pack, files holds only the pack, so the first attachment is the pack, sent under the
    // pack's own name.
    if (!pack_.empty() && !attachments_.empty())
      attachments_.front().SentName = SentName(kPackFileName);

    if (options_.MailMode() != MailMode::kNone) {
      // The attempt comes before "&& delivered", so the upload still runs after a failed mail.
      delivered = WithRetries(DeliveryWay::kEmail, &TReportDelivery::SendMailOnce) && delivered;
    }
    if (options_.WebMode() != WebMode::kNone) {
      delivered = WithRetries(DeliveryWay::kUpload, &TReportDelivery::UploadOnce) && delivered;
    }
  } catch (const std::exception&) {
    // An exception from writing, packing or sending counts as failure; the steps below and the
    // clean-up still run.
    delivered = false;
  }
  try {
    if (!delivered && options_.BehaviourFlags().Has(BehaviourFlag::kClipboardOnSendFailure)) {
      platform_.PutOnClipboard(report_.ReportText);
    }
    if (options_.SendFlags().Has(SendFlag::kShowSendResult)) {
      platform_.ShowSendResult(
          options_.Text(CrashText::kInformationCaption),
          options_.Text(delivered ? CrashText::kSentOk : CrashText::kSentFailed), delivered);
    }
    if (!delivered && options_.BehaviourFlags().Has(BehaviourFlag::kKeepPackOnSendFailure))
      KeepPack(files);
  } catch (const std::exception&) {
    // What follows a failed delivery must not stop the clean-up.
  }
  // Reached whatever failed above.
  RemoveTemporaryFiles();
  return delivered;
}

void TReportDelivery::WriteTemporaryFiles() {
  const std::string folder = TemporaryFolder();
  // The same ended text feeds the log copy and the XML log.
  const std::string text = WithReportEnding(report_.TextToSend);
  // With the log in the mail body, no log copy is written or attached.
  if (!options_.LogInMailBody()) {
    log_copy_ = folder + LogCopyName(report_.LogFileName);
    WriteTextFile(log_copy_, text);
  }
  // Only CGI programs capture the pages they write.
  if (options_.SendFlags().Has(SendFlag::kAttachLastWebPage) && report_.CgiProgram) {
    last_page_ = folder + kLastPageFileName;
    WriteTextFile(last_page_, report_.LastHtmlPage);
  }
  if (options_.SendFlags().Has(SendFlag::kAttachXmlLog)) {
    const std::string name = LogCopyName(report_.LogFileName);
    // "App.clf" gives "App.xml" in the temporary folder.
    xml_copy_ = folder + name.substr(0, ExtensionStart(name)) + ".xml";
    FileStream file(xml_copy_, FileStream::Mode::kCreate);
    WriteLogXml(ParseLogText(text), file);
  }
}

std::vector<std::string> TReportDelivery::AttachmentFiles() const {
  // Order: extra files, log copy, screenshot, last page, XML log. The screenshot's path is added
  // whenever one is wanted and dropped below when no file exists.
  std::vector<std::string> files = SplitExtraFiles(options_.ExtraFiles());
  if (!log_copy_.empty()) files.push_back(log_copy_);
  if (ScreenshotWanted(options_, report_)) files.push_back(ScreenshotFilePath());
  if (!last_page_.empty()) files.push_back(last_page_);
  if (!xml_copy_.empty()) files.push_back(xml_copy_);
  std::erase_if(files, [](const std::string& file) { return !FileExists(file); });
  return files;
}

void TReportDelivery::Pack(std::vector<std::string>& files) {
  std::vector<PackMember> members;
  for (const std::string& file : files) members.push_back({file, SentName(file)});
  const std::string pack = TemporaryFolder() + kPackFileName;
  try {
    TTGZWriter::WritePack(pack, PackStoredName(SentName(kPackFileName)), members);
  } catch (const ECrashPackError&) {
    // Files and pack_ stay as they were, so the files go one by one; other exceptions reach
    // Deliver's catch.
    return;  // the files go unpacked
  }
  pack_ = pack;
  files = {pack};
}

bool TReportDelivery::WithRetries(DeliveryWay way, bool (TReportDelivery::*attempt)()) {
  bool done = false;
  // When BeforeSending refuses, no attempt is made and the way counts as failed; AfterSending is
  // called either way.
  if (events_.BeforeSending(way)) {
    do {
      done = (this->*attempt)();
    } while (!done && events_.RetryAfterFailure(way));
  }
  events_.AfterSending(way);
  return done;
}

bool TReportDelivery::SendMailOnce() {
  const std::string body =
      MailBodyText(options_.MailBody(), options_.LogInMailBody(), report_.TextToSend);
  if (options_.MailMode() == MailMode::kSmtpServer || options_.MailMode() == MailMode::kDirectSmtp)
    return SendBySmtp(body);
  // Only the mail client mode remains: the client first, then the mailto link. Any other mode
  // fails.
  if (options_.MailMode() != MailMode::kMailClient) return false;
  if (SendThroughMailClient(body)) return true;
  const std::string url = MailtoUrl(options_.MailRecipients(), options_.MailSubject(),
                                    options_.MailBody() + "\r\n\r\n\r\n" + report_.ReportText);
  const SendOutcome opened = platform_.OpenMailtoLink(url);
  if (opened.ok()) return true;
  warnings_.Warn(DeliveryFailure::kEmailShell, opened.Failure(), false);
  return false;
}

bool TReportDelivery::SendThroughMailClient(const std::string& body) {
  MailClientMessage message;
  message.Subject = OneLine(options_.MailSubject());
  message.Body = body;
  message.Recipients = SplitRecipients(options_.MailRecipients());
  for (const Attachment& attachment : attachments_) {
    // A file removed since it was collected is skipped.
    if (FileExists(attachment.Path))
      message.Files.push_back({attachment.Path, attachment.SentName});
  }
  message.ShowComposeWindow = options_.SendFlags().Has(SendFlag::kShowSendProgress);
  const SendOutcome sent = platform_.SendThroughMailClient(message);
  if (sent.ok()) return true;
  warnings_.Warn(DeliveryFailure::kEmailMapi, sent.Failure(), false);
  return false;
}

bool TReportDelivery::SendBySmtp(const std::string& body) {
  // The window may be null; the progress calls then do nothing.
  const std::unique_ptr<DeliveryProgress> window = platform_.OpenProgress(options_);
  const std::vector<std::string> recipients = SplitRecipients(options_.MailRecipients());
  const bool direct = options_.MailMode() == MailMode::kDirectSmtp;
  MailMessageInput input;
  input.DateText = report_.DateText;
  input.Sender = options_.MailSender();
  input.Subject = options_.MailSubject();
  input.Body = body;
  for (const Attachment& attachment : attachments_) {
    try {
      if (FileExists(attachment.Path))
        input.Attachments.push_back({attachment.SentName, ReadWholeFile(attachment.Path)});
    } catch (const std::exception&) {
      // A file that cannot be read any more is left out; the others go.
    }
  }
  const std::string host_name = platform_.LocalHostName();
  bool any_sent = false;
  const int count = static_cast<int>(recipients.size());
  for (int k = 0; k < count; ++k) {
    const std::string& recipient = recipients[static_cast<std::size_t>(k)];
    // k + 1, so the shown count starts at 1.
    RecipientProgress progress(window.get(), k + 1, count);
    SmtpJob job;
    job.DirectToExchanger = direct;
    // Direct mode gives the recipient's domain as the host and leaves the login fields unset;
    // otherwise the configured server and login are used.
    if (direct) {
      progress.Step(DeliveryStep::kResolvingDns);
      job.Host = MailDomain(recipient);
    } else {
      job.Host = options_.MailServerHost();
      job.Envelope.User = options_.MailServerUser();
      job.Envelope.Password = options_.MailServerPassword();
    }
    job.Envelope.Port = options_.MailServerPort();
    job.Envelope.LocalHostName = host_name;
    job.Envelope.Sender = OneLine(options_.MailSender());
    job.Envelope.Recipient = OneLine(recipient);
    input.Recipient = recipient;
    // Each recipient's message is built anew, with its own To header and Message-ID tick.
    input.TickCount = platform_.TickCount();
    job.Envelope.Message = BuildMailMessage(input);
    const SendOutcome sent = platform_.SendBySmtp(job, progress);
    if (sent.ok()) {
      any_sent = true;
    } else {
      warnings_.Warn(DeliveryFailure::kEmailSmtp, "[SMTP] " + sent.Failure(), window != nullptr);
    }
  }
  // True when at least one recipient was sent the mail; the failures for the others only warn.
  return any_sent;
}

bool TReportDelivery::UploadOnce() {
  const std::unique_ptr<DeliveryProgress> progress = platform_.OpenProgress(options_);
  UploadJob job;
  job.WebMode = options_.WebMode();
  job.Target = ParseUploadUrl(options_.UploadUrl());
  job.Port = static_cast<int>(options_.UploadPort());
  job.User = options_.UploadUser();
  job.Password = options_.UploadPassword();
  for (const Attachment& attachment : attachments_) {
    // A file whose size cannot be read is left out of the upload.
    const std::optional<std::int64_t> size = [&]() -> std::optional<std::int64_t> {
      try {
        return FileStream(attachment.Path, FileStream::Mode::kOpenRead,
                          FileStream::Share::kDenyNone)
            .Size();
      } catch (const std::exception&) {
        return std::nullopt;
      }
    }();
    if (size)
      job.Files.push_back(
          {attachment.Path, attachment.SentName, static_cast<std::uint64_t>(*size)});
  }
  // With nothing to upload, the way counts as done.
  if (job.Files.empty()) return true;
  // Only HTTP and HTTPS uploads get form fields and a multipart boundary.
  if (job.WebMode != WebMode::kFtp) {
    events_.WebFields(job.FieldNames, job.FieldValues);
    job.Boundary = MultipartBoundary(platform_.RandomBelow65535(), platform_.RandomBelow65535(),
                                     platform_.RandomBelow65535());
  }
  const SendOutcome uploaded = platform_.Upload(job, progress.get());
  if (uploaded.ok()) return true;
  const DeliveryFailure kind = job.WebMode == WebMode::kFtp     ? DeliveryFailure::kWebFtp
                               : job.WebMode == WebMode::kHttps ? DeliveryFailure::kWebHttps
                                                                : DeliveryFailure::kWebHttp;
  warnings_.Warn(kind, uploaded.Failure(), progress != nullptr);
  return false;
}

void TReportDelivery::KeepPack(const std::vector<std::string>& files) {
  const std::string folder = FolderPart(report_.LogFileName);
  // Nothing is kept without files or without a folder of the log.
  if (files.empty() || folder.empty()) return;
  const std::string kept =
      folder + (Timestamped() ? TimestampedName(kPackFileName, report_.ReportTime)
                              : std::string(kPackFileName));
  // Any earlier file of that name goes first, so the rename can take its place; the result is
  // ignored.
  static_cast<void>(RemoveFile(kept));
  if (!pack_.empty()) {
    // A moved pack is taken out of pack_, so the clean-up does not look for it. After a copy,
    // pack_ stays and the temporary pack is removed later. When the copy fails too, old packs are
    // not pruned.
    if (RenameFile(pack_, kept)) {
      pack_.clear();
    } else if (!CopyFileReplacing(pack_, kept)) {
      return;
    }
  } else {
    // Without a temporary pack, a new one is written straight into the log's folder; its errors
    // reach Deliver's second catch.
    std::vector<PackMember> members;
    for (const std::string& file : files) members.push_back({file, SentName(file)});
    TTGZWriter::WritePack(kept, PackStoredName(FileNamePart(kept)), members);
  }
  // The names PacksToDelete picks from the folder's files are removed, and failures are ignored.
  for (const std::string& name : PacksToDelete(OrdinaryFileNames(folder))) {
    static_cast<void>(RemoveFile(folder + name));
  }
}

void TReportDelivery::RemoveTemporaryFiles() {
  for (const std::string* file : {&pack_, &xml_copy_, &log_copy_}) {
    if (!file->empty()) static_cast<void>(RemoveFile(*file));
  }
  if (!last_page_.empty() && !report_.CgiProgram) static_cast<void>(RemoveFile(last_page_));
  // Removed whether or not a screenshot was taken; the result is ignored.
  static_cast<void>(RemoveFile(ScreenshotFilePath()));
}

}  // namespace hv
