/*
 * Drives TReportDelivery through recording fakes: RecordingPlatform stands in for every way of
 * sending and records what each would send, RecordingEvents answers the before, retry and after
 * events, changes the attachment list and records warnings, and RecordingProgress writes the
 * progress window's lines into a list. The fixture points the temporary folder at one scratch
 * folder, keeps the report's log in another and sets default options. Each Deliver() builds a new
 * TReportDelivery over the same fakes, so the recorded lists grow across calls within a test
 * unless a test clears them.
 */
#include "crashreport/delivery/report_delivery.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>

#include "crashreport/delivery/attachment_names.h"
#include "crashreport/delivery/mail_message.h"
#include "crashreport/delivery/send_thread.h"
#include "platform/file_system.h"
#include "tests/crashreport/delivery/pack_reader.h"
#include "tests/crashreport/fixture_file.h"
#include "tests/support/scoped_temporary_folder.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_until.h"

namespace hv {
namespace {

// The progress window's texts and percentages, in order.
class RecordingProgress final : public DeliveryProgress {
 public:
  // Both references must outlive the window; the platform passes its own options and
  // progress_shown list.
  RecordingProgress(const TCrashModuleOptions& options, std::vector<std::string>& shown)
      : options_(options), shown_(shown) {}
  void SetStatus(int recipient, int recipients, DeliveryStep step) override {
    shown_.push_back(ProgressStatusText(options_, recipient, recipients, step));
  }
  void SetPercent(int percent) override { shown_.push_back(std::to_string(percent) + " %"); }

 private:
  const TCrashModuleOptions& options_;
  std::vector<std::string>& shown_;
};

// The ways of sending, recorded; each answers as told.
class RecordingPlatform final : public DeliveryPlatform {
 public:
  // Reads each file's bytes while sending, because the temporary copies are removed once Deliver
  // returns.
  SendOutcome SendThroughMailClient(const MailClientMessage& message) override {
    mail_client_messages.push_back(message);
    for (const auto& file : message.Files) {
      sent_files.push_back({file.SentName, testing::FileText(file.Path)});
    }
    return mail_client_works ? SendOutcome::Sent()
                             : SendOutcome::Failed("Cannot open the MAPI dll.");
  }
  SendOutcome OpenMailtoLink(const std::string& url) override {
    mailto_urls.push_back(url);
    return mailto_works
               ? SendOutcome::Sent()
               : SendOutcome::Failed("No application is associated with the specified file.");
  }
  // A connection as the SMTP client makes it: connected, then refused or
  // the whole message sent.
  SendOutcome SendBySmtp(const SmtpJob& job, SmtpProgress& progress) override {
    smtp_jobs.push_back(job);
    progress.Step(DeliveryStep::kConnecting);
    // Refusals are looked up by the envelope recipient; a recipient not in the map is always
    // reached.
    const auto refusal = smtp_refusals.find(job.Envelope.Recipient);
    // Times is decremented only when a refusal is found, so a recipient with Times 2 is refused on
    // two connections and reached on the third.
    if (refusal != smtp_refusals.end() && refusal->second.Times-- > 0) {
      return SendOutcome::Failed(refusal->second.Failure);
    }
    progress.Step(DeliveryStep::kConnected);
    progress.Step(DeliveryStep::kSending);
    progress.Percent(100);
    return SendOutcome::Sent();
  }
  SendOutcome Upload(const UploadJob& job, DeliveryProgress*) override {
    uploads.push_back(job);
    return upload_works ? SendOutcome::Sent()
                        : SendOutcome::Failed("HTTP error code: 500 (Internal Server Error)");
  }
  std::string LocalHostName() override { return "CLINIC-PC"; }
  std::uint32_t TickCount() override { return 1; }
  // 0xABCD shows up in the upload boundary as "ABCD" written three times.
  std::uint16_t RandomBelow65535() override { return 0xABCD; }
  void PutOnClipboard(const std::string& text) override { clipboard = text; }
  void ShowSendResult(const std::string& caption, const std::string& text, bool success) override {
    results.push_back(caption + "|" + text + "|" + (success ? "ok" : "failed"));
  }
  std::unique_ptr<DeliveryProgress> OpenProgress(const TCrashModuleOptions& options) override {
    // With progress_window false there is no window, so delivery must also run with a null
    // progress.
    if (!progress_window) return nullptr;
    return std::make_unique<RecordingProgress>(options, progress_shown);
  }

  struct SmtpRefusal {
    std::string Failure;
    int Times = 1;  // connections refused before one goes through
  };

  bool mail_client_works = true;
  bool mailto_works = true;
  bool upload_works = true;
  bool progress_window = false;
  std::map<std::string, SmtpRefusal> smtp_refusals;  // by recipient
  std::vector<MailClientMessage> mail_client_messages;
  std::vector<SmtpJob> smtp_jobs;
  std::vector<std::string> progress_shown;
  std::vector<std::pair<std::string, std::string>> sent_files;  // sent name, bytes
  std::vector<std::string> mailto_urls;
  std::vector<UploadJob> uploads;
  std::string clipboard;
  std::vector<std::string> results;
};

std::string WayName(DeliveryWay way) {
  return way == DeliveryWay::kEmail ? "email" : "upload";
}

class RecordingEvents final : public DeliveryEvents, public DeliveryWarnings {
 public:
  // Returns false only for the way set in veto.
  bool BeforeSending(DeliveryWay way) override {
    actions.push_back("before " + WayName(way));
    return way != veto;
  }
  bool RetryAfterFailure(DeliveryWay way) override {
    actions.push_back("failed " + WayName(way));
    // With retries at 1 the first failure asks for one retry and the second does not.
    return retries-- > 0;
  }
  void AfterSending(DeliveryWay way) override { actions.push_back("after " + WayName(way)); }
  // Records the list as delivery passes it, then appends the names in added, which lets tests show
  // what delivery drops after the event.
  void Attachments(std::vector<std::string>& files) override {
    attachments_seen = files;
    for (const std::string& file : added) files.push_back(file);
  }
  void WebFields(std::vector<std::string>& names, std::vector<std::string>& values) override {
    names.push_back("clinic");
    values.push_back("Lausanne");
  }
  // The warning text shows the failure's code name and whether the progress window was open, as in
  // "ceEmailSMTPError (box): ...".
  void Warn(DeliveryFailure failure, const std::string& message, bool progress_open) override {
    warnings.push_back(std::string(DeliveryFailureCodeName(failure)) +
                       (progress_open ? " (box)" : "") + ": " + message);
  }

  std::optional<DeliveryWay> veto;
  int retries = 0;
  std::vector<std::string> added;
  std::vector<std::string> actions;
  std::vector<std::string> attachments_seen;
  std::vector<std::string> warnings;
};

class ReportDelivery : public ::testing::Test {
 protected:
  // The report's log lives in logs_; the report time becomes the stamp in the names of packs and
  // their members.
  ReportDelivery() : options_("install.exe", false) {
    report_.ReportText = "Report text";
    report_.TextToSend = "Report text";
    report_.LogFileName = logs_.File("install.clf");
    report_.ReportTime = {2026, 12, 13, 6, 5, 9, 0};
    options_.SetMailRecipients("support@quorvane.fr");
    options_.SetMailSubject("Crash");
    options_.SetMailBody("Body");
    options_.SetSendFlags({});
    options_.SetBehaviourFlags({});
  }

  bool Deliver() {
    // events_ serves both as the events and as the warnings sink.
    TReportDelivery delivery(options_, report_, platform_, events_, events_);
    return delivery.Deliver();
  }

  // The ordinary files left in the temporary folder, to see what delivery cleaned up.
  std::vector<std::string> TemporaryFiles() const { return OrdinaryFileNames(temporary_.Path()); }

  // temporary_ is declared before temporary_in_use_, which takes its path; members are built in
  // declaration order.
  testing::ScratchFolder temporary_{"hvdeliverytmp"};
  testing::ScopedTemporaryFolder temporary_in_use_{temporary_.Path()};
  testing::ScratchFolder logs_{"hvdeliverylog"};
  testing::ScratchFolder extras_{"hvdeliveryextra"};
  TCrashModuleOptions options_;
  DeliveryReport report_;
  RecordingPlatform platform_;
  RecordingEvents events_;
};

TEST_F(ReportDelivery, DeliversOnlyWhenAWayIsSetTheReportIsNewAndTheUserAgreed) {
  struct Case {
    const char* Why;
    int MailMode, WebMode;
    bool Duplicate, DialogShown, SendTicked, Expected;
  };
  // Mode numbers are cast to MailMode and WebMode; with both at 0 nothing is delivered, whatever
  // else is set.
  const Case cases[] = {
      {"no way set", 0, 0, false, false, false, false},
      {"mail, no dialog", 1, 0, false, false, false, true},
      {"upload, no dialog", 0, 1, false, false, false, true},
      {"duplicate report", 2, 0, true, false, false, false},
      {"dialog, send box clear", 2, 0, false, true, false, false},
      {"dialog, send box ticked", 2, 0, false, true, true, true},
  };
  for (const Case& c : cases) {
    options_.SetMailMode(static_cast<MailMode>(c.MailMode));
    options_.SetWebMode(static_cast<WebMode>(c.WebMode));
    report_.Duplicate = c.Duplicate;
    report_.DialogShown = c.DialogShown;
    report_.SendTicked = c.SendTicked;
    EXPECT_EQ(WillDeliver(options_, report_), c.Expected) << c.Why;
  }
}

TEST_F(ReportDelivery, AttachmentsInOrderExistingOnlyAndTemporaryFilesGoneAfter) {
  testing::WriteFileText(extras_.File("notes.txt"), "notes");
  // Two extra files separated by " ; ", of which only the first exists.
  options_.SetExtraFiles(extras_.File("notes.txt") + " ; " + extras_.File("missing.txt"));
  options_.SetSendFlags({SendFlag::kAttachXmlLog, SendFlag::kAttachLastWebPage});
  options_.SetMailMode(MailMode::kMailClient);
  report_.LastHtmlPage = "<html/>";
  report_.CgiProgram = true;
  report_.TextToSend = testing::FixtureText("report_x64.txt");
  // The event appends a file that does not exist; delivery must drop it after the event.
  events_.added = {extras_.File("added-but-missing.txt")};
  EXPECT_TRUE(Deliver());
  ASSERT_EQ(platform_.mail_client_messages.size(), 1u);
  // Four files reach the event: notes.txt, the log, the last web page and the XML log; missing.txt
  // is already gone.
  EXPECT_EQ(events_.attachments_seen.size(), 4u)
      << "the missing extra file is left out before the event";
  ASSERT_EQ(platform_.sent_files.size(), 4u)
      << "a file the event names that does not exist is dropped";
  EXPECT_EQ(platform_.sent_files[0], (std::pair<std::string, std::string>{"notes.txt", "notes"}));
  EXPECT_EQ(platform_.sent_files[1].first, "install.clf");
  // The log copy is TextToSend followed by three CR LF pairs.
  EXPECT_TRUE(platform_.sent_files[1].second.starts_with(report_.TextToSend));
  EXPECT_TRUE(platform_.sent_files[1].second.ends_with("\r\n\r\n\r\n"));
  EXPECT_EQ(platform_.sent_files[2],
            (std::pair<std::string, std::string>{"LastHTMLPage.html", "<html/>"}));
  EXPECT_EQ(platform_.sent_files[3].first, "install.xml");
  EXPECT_NE(platform_.sent_files[3].second.find(
                "<Line ID=\"1.3\" Label=\"Version Number\" Value=\"26.0.0.0\"/>"),
            std::string::npos)
      << platform_.sent_files[3].second;
  const MailClientMessage& message = platform_.mail_client_messages[0];
  EXPECT_EQ(message.Subject, "Crash");
  EXPECT_EQ(message.Body, "Body");
  EXPECT_EQ(message.Recipients, (std::vector<std::string>{"support@quorvane.fr"}));
  EXPECT_EQ(events_.actions, (std::vector<std::string>{"before email", "after email"}));
  EXPECT_EQ(TemporaryFiles(), (std::vector<std::string>{"LastHTMLPage.html"}))
      << "a CGI program keeps its page";
  // Only the temporary copies are removed; the extra file itself stays where it was.
  EXPECT_TRUE(FileExists(extras_.File("notes.txt")));
}

TEST_F(ReportDelivery, OnlyCgiProgramsAttachTheLastPage) {
  // The flag alone adds no page because CgiProgram is false in the fixture's report.
  options_.SetSendFlags({SendFlag::kAttachLastWebPage});
  options_.SetMailMode(MailMode::kMailClient);
  EXPECT_TRUE(Deliver());
  ASSERT_EQ(platform_.sent_files.size(), 1u);
  EXPECT_EQ(platform_.sent_files[0].first, "install.clf");
}

TEST_F(ReportDelivery, ProgressTextsNameTheMessageAndTheStep) {
  EXPECT_EQ(ProgressStatusText(options_, 1, 2, DeliveryStep::kResolvingDns),
            "Message 1/2: Resolving DNS...");
  EXPECT_EQ(ProgressStatusText(options_, 2, 2, DeliveryStep::kSending),
            "Message 2/2: Sending message...");
}

TEST_F(ReportDelivery, PackedAndTimestampedTheListBecomesOnePack) {
  testing::WriteFileText(extras_.File("notes.txt"), "notes");
  options_.SetExtraFiles(extras_.File("notes.txt"));
  // With packing and time stamps, the files go into a single .tgz and each member's stamp comes
  // before its extension, the extra file first and the log second.
  options_.SetSendFlags({SendFlag::kPackAttachments, SendFlag::kTimestampAttachments});
  options_.SetMailMode(MailMode::kMailClient);
  EXPECT_TRUE(Deliver());
  ASSERT_EQ(platform_.sent_files.size(), 1u);
  EXPECT_EQ(platform_.sent_files[0].first, "CompressFiles_20261213060509.tgz");
  const std::vector<testing::TarMember> members =
      testing::TarMembers(testing::GunzipBytes(platform_.sent_files[0].second));
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].Name, "notes_20261213060509.txt");
  EXPECT_EQ(members[0].Data, "notes");
  EXPECT_EQ(members[1].Name, "install_20261213060509.clf");
  // Neither the pack nor the log copy is left in the temporary folder.
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(ReportDelivery, AFailedMailClientFallsBackToTheMailtoLink) {
  options_.SetMailMode(MailMode::kMailClient);
  options_.SetMailBody("Hello");
  platform_.mail_client_works = false;
  EXPECT_TRUE(Deliver());
  ASSERT_EQ(platform_.mailto_urls.size(), 1u);
  // The link's body is the mail body, three CR LF pairs and the report text, all escaped.
  EXPECT_EQ(platform_.mailto_urls[0],
            "mailto:support@quorvane.fr?Subject=Crash&Body=Hello%0D%0A%0D%0A%0D%0AReport%20text");
  // Only the mail client's failure is a warning, since the mailto link worked.
  EXPECT_EQ(events_.warnings,
            (std::vector<std::string>{"ceEmailMAPIError: Cannot open the MAPI dll."}));
}

TEST_F(ReportDelivery, WithNoWayThatWorksTheReportGoesToTheClipboardAndTheResultSaysSo) {
  options_.SetMailMode(MailMode::kMailClient);
  options_.SetSendFlags({SendFlag::kShowSendResult});
  options_.SetBehaviourFlags({BehaviourFlag::kClipboardOnSendFailure});
  platform_.mail_client_works = false;
  platform_.mailto_works = false;
  // Both ways fail, so Deliver returns false, TextToSend goes to the clipboard and the result box
  // reports the failure, after the warnings from the mail client and the mailto link.
  EXPECT_FALSE(Deliver());
  EXPECT_EQ(platform_.clipboard, "Report text");
  EXPECT_EQ(
      platform_.results,
      (std::vector<std::string>{"Information.|Sorry, sending the message didn't work.|failed"}));
  ASSERT_EQ(events_.warnings.size(), 2u);
  EXPECT_EQ(events_.warnings[1],
            "ceEmailShellError: No application is associated with the specified file.");
}

TEST_F(ReportDelivery, AVetoStopsTheMailAndARetryTriesAgain) {
  options_.SetMailMode(MailMode::kMailClient);
  // A veto means no attempt at all, yet the after event still runs and Deliver returns false.
  events_.veto = DeliveryWay::kEmail;
  EXPECT_FALSE(Deliver());
  EXPECT_TRUE(platform_.mail_client_messages.empty());
  EXPECT_EQ(events_.actions, (std::vector<std::string>{"before email", "after email"}));

  events_.veto.reset();
  events_.actions.clear();
  // One retry is allowed: the mail client is tried twice, each round failing once, and the second
  // "failed" answer ends the delivery.
  events_.retries = 1;
  platform_.mail_client_works = false;
  platform_.mailto_works = false;
  EXPECT_FALSE(Deliver());
  EXPECT_EQ(platform_.mail_client_messages.size(), 2u) << "one try and one retry";
  EXPECT_EQ(events_.actions, (std::vector<std::string>{"before email", "failed email",
                                                       "failed email", "after email"}));
}

TEST_F(ReportDelivery, UploadCarriesTheFieldsAndCredentialsAndCountsEmptyListsAsSent) {
  options_.SetWebMode(WebMode::kHttps);
  // The blanks around the URL are trimmed and the host and path are taken from it, while the user
  // and password come from the options, not from the URL.
  options_.SetUploadUrl(" https://user:x@reports.quorvane.fr:8443/in ");
  options_.SetUploadPort(8443);
  options_.SetUploadUser("clinic");
  options_.SetUploadPassword("secret");
  options_.SetSendFlags({SendFlag::kShowSendResult});
  EXPECT_TRUE(Deliver());
  ASSERT_EQ(platform_.uploads.size(), 1u);
  const UploadJob& job = platform_.uploads[0];
  EXPECT_EQ(job.Target.Host, "reports.quorvane.fr");
  EXPECT_EQ(job.Target.Path, "/in");
  EXPECT_EQ(job.Port, 8443);
  EXPECT_EQ(job.User, "clinic");
  EXPECT_EQ(job.Password, "secret");
  EXPECT_EQ(job.FieldNames, (std::vector<std::string>{"clinic"}));
  // The boundary is 27 dashes followed by the random value in hex three times.
  EXPECT_EQ(job.Boundary, "---------------------------ABCDABCDABCD");
  ASSERT_EQ(job.Files.size(), 1u);
  EXPECT_EQ(job.Files[0].SentName, "install.clf");
  EXPECT_EQ(platform_.results,
            (std::vector<std::string>{"Information.|The message was sent successfully.|ok"}));

  // With the report in the mail body there is no log copy, so nothing to upload.
  platform_.uploads.clear();
  // With the log in the mail body there is no log copy, so the list is empty and delivery succeeds
  // without calling Upload even though it would fail.
  options_.SetLogInMailBody(true);
  platform_.upload_works = false;
  EXPECT_TRUE(Deliver());
  EXPECT_TRUE(platform_.uploads.empty());
}

TEST_F(ReportDelivery, AFailedUploadIsAWarningOfItsProtocol) {
  options_.SetWebMode(WebMode::kHttps);
  platform_.upload_works = false;
  EXPECT_FALSE(Deliver());
  EXPECT_EQ(
      events_.warnings,
      (std::vector<std::string>{"ceWebHTTPSError: HTTP error code: 500 (Internal Server Error)"}));
  EXPECT_EQ(events_.actions,
            (std::vector<std::string>{"before upload", "failed upload", "after upload"}));
}

TEST_F(ReportDelivery, FailedDeliveriesKeepTheTenLatestPacksBesideTheLog) {
  options_.SetMailMode(MailMode::kMailClient);
  options_.SetSendFlags({SendFlag::kTimestampAttachments});
  options_.SetBehaviourFlags({BehaviourFlag::kKeepPackOnSendFailure});
  platform_.mail_client_works = false;
  platform_.mailto_works = false;
  testing::WriteFileText(logs_.File("install.clf"), "log");
  testing::WriteFileText(logs_.File("other.TGZ.txt"), "not a pack");
  // Twelve failed deliveries one second apart, each of which keeps a pack beside the log; only the
  // ten latest, seconds 3 to 12, should remain.
  for (int second = 1; second <= 12; ++second) {
    report_.ReportTime.second = second;
    report_.TextToSend = "Report " + std::to_string(second);
    EXPECT_FALSE(Deliver());
  }
  std::vector<std::string> kept = OrdinaryFileNames(logs_.Path());
  std::sort(kept.begin(), kept.end());
  // Ten packs, the log and other.TGZ.txt, which does not count as a pack because of its ".txt"
  // ending.
  ASSERT_EQ(kept.size(), 12u);
  EXPECT_EQ(kept[0], "CompressFiles_20261213060503.tgz") << "the two oldest packs are gone";
  EXPECT_EQ(kept[9], "CompressFiles_20261213060512.tgz");
  EXPECT_EQ(kept[10], "install.clf");
  EXPECT_EQ(kept[11], "other.TGZ.txt");
  const auto members =
      testing::TarMembers(testing::GunzipBytes(testing::FileText(logs_.File(kept[9]))));
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].Name, "install_20261213060512.clf");
  EXPECT_EQ(members[0].Data, "Report 12\r\n\r\n\r\n");
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(ReportDelivery, SmtpSendsOneMessagePerRecipientToTheServerOrToEachRecipientsExchanger) {
  struct Case {
    const char* Why;
    int MailMode;
    const char* Recipients;
    std::vector<std::string> Hosts;
    bool Direct;
    const char* User;
  };
  // The server mode sends every message to the configured host with its credentials; the direct
  // mode uses the domain after '@' as the host and sends no user or password; a recipient without
  // '@' gets an empty host. The port is 2525 in every case.
  const Case cases[] = {
      {"the server takes every message, with its credentials",
       2,
       "a@clinic.fr; b@lab.fr",
       {"smtp.quorvane.fr", "smtp.quorvane.fr"},
       false,
       "clinic"},
      {"each recipient's exchanger, without authentication",
       3,
       "a@clinic.fr, b@lab.fr",
       {"clinic.fr", "lab.fr"},
       true,
       ""},
      {"a recipient without a domain has no exchanger to name", 3, "support", {""}, true, ""},
  };
  options_.SetMailServerHost("smtp.quorvane.fr");
  options_.SetMailServerPort(2525);
  options_.SetMailServerUser("clinic");
  options_.SetMailServerPassword("secret");
  // The tab in the sender becomes a blank in the envelope.
  options_.SetMailSender("crash\tlog@quorvane.fr");
  for (const Case& c : cases) {
    options_.SetMailMode(static_cast<MailMode>(c.MailMode));
    options_.SetMailRecipients(c.Recipients);
    platform_.smtp_jobs.clear();
    EXPECT_TRUE(Deliver()) << c.Why;
    ASSERT_EQ(platform_.smtp_jobs.size(), c.Hosts.size()) << c.Why;
    const std::vector<std::string> recipients = SplitRecipients(c.Recipients);
    for (std::size_t i = 0; i < c.Hosts.size(); ++i) {
      const SmtpJob& job = platform_.smtp_jobs[i];
      EXPECT_EQ(job.Host, c.Hosts[i]) << c.Why;
      EXPECT_EQ(job.DirectToExchanger, c.Direct) << c.Why;
      EXPECT_EQ(job.Envelope.Port, 2525) << c.Why;
      EXPECT_EQ(job.Envelope.User, c.User) << c.Why;
      EXPECT_EQ(job.Envelope.Password, c.Direct ? "" : "secret") << c.Why;
      EXPECT_EQ(job.Envelope.LocalHostName, "CLINIC-PC") << c.Why;
      EXPECT_EQ(job.Envelope.Sender, "crash log@quorvane.fr") << c.Why;
      EXPECT_EQ(job.Envelope.Recipient, recipients[i]) << c.Why;
      // Each message names only its own recipient in its To header.
      EXPECT_NE(job.Envelope.Message.find("\r\nTo: <" + recipients[i] + ">\r\n"), std::string::npos)
          << c.Why;
      EXPECT_NE(job.Envelope.Message.find("filename=\"install.clf\""), std::string::npos) << c.Why;
    }
  }
  EXPECT_TRUE(events_.warnings.empty());
}

TEST_F(ReportDelivery, ARefusedRecipientIsAWarningAndOneReachedIsEnough) {
  struct Case {
    const char* Why;
    std::vector<std::string> Refused;
    bool Delivered;
  };
  const Case cases[] = {
      {"both reached", {}, true},
      {"the first refused, the second reached", {"a@clinic.fr"}, true},
      {"both refused", {"a@clinic.fr", "b@lab.fr"}, false},
  };
  options_.SetMailMode(MailMode::kSmtpServer);
  options_.SetMailRecipients("a@clinic.fr;b@lab.fr");
  for (const Case& c : cases) {
    platform_.smtp_jobs.clear();
    platform_.smtp_refusals.clear();
    events_.warnings.clear();
    std::vector<std::string> expected_warnings;
    for (const std::string& recipient : c.Refused) {
      const std::string dialogue =
          "Connected to 127.0.0.1 port 25\r\nRCPT TO:<" + recipient + ">\r\n550 No\r\n";
      // A refusal with the default Times of 1 turns away the recipient's one connection; the
      // warning is the platform's text after "[SMTP] ".
      platform_.smtp_refusals[recipient] = {dialogue};
      expected_warnings.push_back("ceEmailSMTPError: [SMTP] " + dialogue);
    }
    EXPECT_EQ(Deliver(), c.Delivered) << c.Why;
    // A refused recipient does not stop the others from being tried.
    EXPECT_EQ(platform_.smtp_jobs.size(), 2u) << c.Why << ": every recipient is tried";
    EXPECT_EQ(events_.warnings, expected_warnings) << c.Why;
  }
}

TEST_F(ReportDelivery, ASmtpRoundWithNobodyReachedIsTriedAgainWhileAReceiverAsks) {
  struct Case {
    const char* Why;
    int RetriesAsked;
    int RefusedConnections;
    bool Delivered;
    std::size_t Connections;
    std::vector<std::string> Actions;
  };
  // Connections refused per round against retries asked: with five refusals and one retry, the two
  // rounds both fail and no third is made.
  const Case cases[] = {
      {"reached at once: no retry", 3, 0, true, 1, {"before email", "after email"}},
      {"reached on the retry", 3, 1, true, 2, {"before email", "failed email", "after email"}},
      {"never reached, one retry asked",
       1,
       5,
       false,
       2,
       {"before email", "failed email", "failed email", "after email"}},
  };
  options_.SetMailMode(MailMode::kDirectSmtp);
  for (const Case& c : cases) {
    platform_.smtp_jobs.clear();
    platform_.smtp_refusals = {
        {"support@quorvane.fr",
         {"Cannot resolve the \"quorvane.fr\" MX record.", c.RefusedConnections}}};
    events_.actions.clear();
    events_.retries = c.RetriesAsked;
    EXPECT_EQ(Deliver(), c.Delivered) << c.Why;
    EXPECT_EQ(platform_.smtp_jobs.size(), c.Connections) << c.Why;
    EXPECT_EQ(events_.actions, c.Actions) << c.Why;
  }
}

// The second recipient is refused after "Connecting", so its lines stop there without a percent.
TEST_F(ReportDelivery, TheProgressWindowFollowsEachRecipientAndShowsItsFailures) {
  options_.SetMailMode(MailMode::kDirectSmtp);
  options_.SetMailRecipients("a@clinic.fr; b@lab.fr");
  platform_.progress_window = true;
  // The refusal warning carries "(box)" because the progress window is open.
  platform_.smtp_refusals["b@lab.fr"] = {"Socket timeout."};
  EXPECT_TRUE(Deliver());
  EXPECT_EQ(platform_.progress_shown, (std::vector<std::string>{
                                          "Message 1/2: Resolving DNS...",
                                          "Message 1/2: Connecting with server...",
                                          "Message 1/2: Connected with server.",
                                          "Message 1/2: Sending message...",
                                          "100 %",
                                          "Message 2/2: Resolving DNS...",
                                          "Message 2/2: Connecting with server...",
                                      }));
  EXPECT_EQ(events_.warnings,
            (std::vector<std::string>{"ceEmailSMTPError (box): [SMTP] Socket timeout."}));
}

TEST_F(ReportDelivery, InTheBackgroundItDeliversUnderTheReportLockThenHandsOver) {
  options_.SetMailMode(MailMode::kMailClient);
  // The background job owns its own copies of the options, report, platform and events.
  auto job = std::make_unique<BackgroundDelivery>();
  job->Options = std::make_unique<TCrashModuleOptions>("install.exe", false);
  job->Options->Assign(&options_);
  job->Report = report_;
  auto platform = std::make_unique<RecordingPlatform>();
  // The raw pointer is kept before the platform moves into the job, so the lambdas can still read
  // what it recorded.
  RecordingPlatform* recorded = platform.get();
  job->Platform = std::move(platform);
  job->Events = std::make_unique<RecordingEvents>();
  job->Warnings = std::make_unique<RecordingEvents>();
  std::mutex report_lock;
  std::atomic<bool> locked_while_sending{false};
  std::atomic<int> outcome{-1};
  // The delivery is handed over as body and run here while holding report_lock.
  job->UnderReportLock = [&](const std::function<void()>& body) {
    const std::lock_guard<std::mutex> hold(report_lock);
    body();
    // Still under the lock: true when the mail client was called inside it.
    locked_while_sending = !recorded->mail_client_messages.empty();
  };
  job->After = [&](bool delivered) {
    // The lock is free again when the after-error action runs.
    const bool lock_free = report_lock.try_lock();
    if (lock_free) report_lock.unlock();
    outcome = lock_free && delivered ? 1 : 0;
  };
  ASSERT_TRUE(TSendThread::Start(std::move(job)));
  // WaitUntil waits for After to set the outcome from the background thread.
  EXPECT_TRUE(testing::WaitUntil([&] { return outcome != -1; }));
  EXPECT_EQ(outcome, 1);
  EXPECT_TRUE(locked_while_sending);
}

}  // namespace
}  // namespace hv
