// The report procedure with a fake system and dialog, and delivery with
// recorded ways of sending: what it shows, stores, counts and sends, the
// filter, the receivers, the crash-loop rule and the after-error action,
// and its own failures, which never escape.
#include "crashreport/flow/report_procedure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "crashreport/flow/delivery_output.h"
#include "crashreport/flow/stage_code.h"
#include "crashreport/log/log_file.h"
#include "platform/file_operations.h"
#include "platform/file_system.h"
#include "tests/crashreport/fixture_file.h"
#include "tests/support/scoped_temporary_folder.h"
#include "tests/support/scratch_folder.h"

// Gives the tests an exception class of their own, whose name the stored report is checked to
// contain.
HV_DECLARE_EXCEPTION(EDiskFull, hv::Exception);

namespace hv {
namespace {

using testing::ScratchFolder;

constexpr std::uintptr_t kProgram = 0x400000;
constexpr std::uint64_t kThrowReturn = 0x401105;  // the throwing call is 5 bytes before

// No thread ever ends, every priority reads 0 and duplicating returns the same handle, so
// snapshots need no real threads.
class NoThreads : public ThreadSystem {
 public:
  bool HasEnded(ThreadHandle) override { return false; }
  std::optional<std::int32_t> ReadPriority(ThreadHandle) override { return 0; }
  ThreadHandle Duplicate(ThreadHandle handle) override { return handle; }
  void Close(ThreadHandle) override {}
};

// A fake system with one program module carrying its own options, a clock that advances
// seconds_step seconds per reading, and counters and lists that record each pause, resume,
// message, clipboard text and ending asked of it.
class FakeReportSystem : public ReportSystem {
 public:
  explicit FakeReportSystem(std::string log_file) : log_file_(std::move(log_file)) {
    auto program = std::make_unique<TCrashModuleInfo>();
    program->Handle = kProgram;
    program->ImageSize = 0x10000;
    program->FileName = "C:\\Helvin\\setup.exe";
    program->DataVersion = 500;
    // program_options points into the module that modules_ owns, so it stays valid as long as the
    // fake does; tests change options through it.
    program->Options = std::make_unique<TCrashModuleOptionsEx>(program->FileName, false);
    program_options = program->Options.get();
    modules_.Add(std::move(program));
  }

  DateTime Now() override {
    // Minutes and seconds come from a running count: with seconds_step 20 the readings are 0:00,
    // 0:20, 0:40, then 1:00. The hour is fixed, so the time wraps after 3600 s.
    const DateTime now{2026, 3, 14, 10, seconds_ / 60 % 60, seconds_ % 60, 0};
    seconds_ += seconds_step;
    return now;
  }
  std::unique_ptr<TCrashThreadsSnapshot> SnapshotThreads() override {
    return std::make_unique<TCrashThreadsSnapshot>(threads_, std::vector<TCrashThreadEntry>{});
  }
  TCrashModulesList& Modules() override { return modules_; }
  std::uintptr_t MainModule() override { return kProgram; }
  // Puts a single frame at the given address into the stack and a summary marking the request's
  // thread, so the stored report contains the frame name the tests look for.
  void ScanExceptionThread(const ReportRequest& request, std::uint64_t address,
                           const TCrashThreadsSnapshot&, ReportCallStack& into) override {
    TCrashDebugInfo entry;
    entry.EntryKind = entry_kind::kSymbolTable;
    // Null if the address lies outside the program's 0x10000 bytes.
    entry.Module = modules_.FindOrCreateForAddress(address);
    entry.Address = static_cast<std::uintptr_t>(address);
    entry.ThreadId = request.Params.ThreadId;
    entry.UnitName = "installation_run.cpp";
    entry.ProcedureName = "PrepareFolder";
    entry.Line = 101;
    into.Entries.push_back(entry);
    into.Threads.push_back({request.Params.ThreadId, 0, "", true});
  }
  void ScanOtherThreads(std::uint32_t, const TCrashThreadsSnapshot&, CallStackFlagSet,
                        ReportCallStack&) override {}
  void PauseThreads(const TCrashThreadsSnapshot&, BehaviourFlagSet, std::uint32_t) override {
    ++paused;
  }
  void ResumePausedThreads() override { ++resumed; }
  void ReadFacts(const ReportRequest&, ReportInput& input) override {
    // facts_fail makes the procedure fail at this step, which one test expects to see as its
    // internal error line.
    if (facts_fail) throw std::runtime_error("no facts");
    input.Application.FileName = "C:\\Helvin\\setup.exe";
    input.Application.Version = version;
    input.Application.Windowed = true;
    input.Exception.ModuleName = "setup.exe";
  }
  std::string LogFileName(const TCrashModuleOptions&, bool for_reading) override {
    // Only the read access fails; asking for the name to write still succeeds.
    if (for_reading && reading_fails) throw std::runtime_error("the log cannot be read");
    return log_file_;
  }
  void ShowFilterMessage(const std::string& caption, const std::string& text) override {
    filter_messages.push_back(caption + "|" + text);
  }
  void ShowErrorBox(const std::string& text) override { error_boxes.push_back(text); }
  void PutOnClipboard(const std::string& text) override { clipboard = text; }
  void DebugOutput(const std::string& text) override { debug_output.push_back(text); }
  // Records the action and folder instead of ending, so a test can see which end was asked for.
  void EndAfterError(std::uint8_t action, const std::string& startup_directory) override {
    ended.push_back(action);
    ended_in = startup_directory;
  }

  TCrashModuleOptionsEx* program_options = nullptr;
  std::string version = "26.0.0.0";
  int seconds_step = 1;
  bool facts_fail = false;
  bool reading_fails = false;
  int paused = 0, resumed = 0;
  std::vector<std::string> filter_messages, debug_output, error_boxes;
  std::string clipboard;
  std::vector<std::uint8_t> ended;
  std::string ended_in;

 private:
  std::string log_file_;
  int seconds_ = 0;
  NoThreads threads_;
  TCrashModulesList modules_;
};

class FakeDialog : public ReportDialog {
 public:
  // Records the message and the count before anything can fail, runs the test's hook, then may
  // throw. An outcome asking for the after-error action must also pass the view's confirmation,
  // otherwise an empty outcome is returned.
  DialogOutcome Show(const ReportView& view) override {
    shown.push_back(view.DialogMessage);
    counts.push_back(view.ErrorCount);
    if (on_show) on_show();
    if (fails) throw std::runtime_error("no desktop");
    if (outcome.AfterErrorRequested && !view.ConfirmAfterErrorAction()) return {};
    return outcome;
  }
  std::string AskReproduceSteps(const ReportView&) override {
    return "  J'ai cliqué sur Procéder.  ";
  }

  std::vector<std::string> shown;
  std::vector<int> counts;
  DialogOutcome outcome;
  bool fails = false;
  std::function<void()> on_show;
};

// What the deliveries of a test sent, through the recorded ways of sending.
struct SentReports {
  bool upload_works = true;
  // Set by the report lock wrapper while its body runs, so an upload can record whether it
  // happened under that lock.
  std::atomic<bool> inside_report_lock{false};
  std::mutex lock;                                          // what a background delivery records
  std::vector<std::map<std::string, std::string>> uploads;  // sent name -> bytes, per upload
  std::vector<bool> uploaded_inside_report_lock;
  std::vector<bool> progress_shown;
};

class RecordingPlatform final : public DeliveryPlatform {
 public:
  RecordingPlatform(SentReports& sent, ProgressWindowOpener open_progress)
      : sent_(sent), open_progress_(std::move(open_progress)) {}

  // Mail client, mailto and SMTP always fail, so only Upload can succeed, depending on
  // upload_works.
  SendOutcome SendThroughMailClient(const MailClientMessage&) override {
    return SendOutcome::Failed("Cannot open the MAPI dll.");
  }
  SendOutcome OpenMailtoLink(const std::string&) override {
    return SendOutcome::Failed("no mail handler");
  }
  SendOutcome SendBySmtp(const SmtpJob&, SmtpProgress&) override {
    return SendOutcome::Failed("no SMTP server");
  }
  SendOutcome Upload(const UploadJob& job, DeliveryProgress* progress) override {
    std::map<std::string, std::string> files;
    // Reads each file's text at once, keyed by the name it is sent under, because a later check
    // expects the temporary folder to be empty.
    for (const UploadFile& file : job.Files) files[file.SentName] = testing::FileText(file.Path);
    const std::lock_guard<std::mutex> hold(sent_.lock);
    sent_.uploads.push_back(files);
    // Copies the atomic flag's current value into a plain bool.
    sent_.uploaded_inside_report_lock.push_back(sent_.inside_report_lock);
    sent_.progress_shown.push_back(progress != nullptr);
    return sent_.upload_works ? SendOutcome::Sent()
                              : SendOutcome::Failed("HTTP error code: 500 (Internal Server Error)");
  }
  std::string LocalHostName() override { return "CLINIC-PC"; }
  std::uint32_t TickCount() override { return 1; }
  // Fixed host name, tick and random values make the delivery's inputs the same on every run.
  std::uint16_t RandomBelow65535() override { return 0x1234; }
  void PutOnClipboard(const std::string&) override {}
  void ShowSendResult(const std::string&, const std::string&, bool) override {}
  std::unique_ptr<DeliveryProgress> OpenProgress(const TCrashModuleOptions& options) override {
    // With no opener set, no progress window opens and Upload receives a null progress.
    return open_progress_ ? open_progress_(options) : nullptr;
  }

 private:
  SentReports& sent_;
  ProgressWindowOpener open_progress_;
};

// A progress window that ignores every update; it only makes OpenProgress return something
// non-null.
class SilentProgress final : public DeliveryProgress {
 public:
  void SetStatus(int, int, DeliveryStep) override {}
  void SetPercent(int) override {}
};

// A receiver that records the events it is given and may cancel them.
class Receiver : public TCrashLogReceiver {
 public:
  Receiver(std::string name, std::vector<std::string>& calls)
      : name_(std::move(name)), calls_(calls) {}
  // Subscribes to the before-report, action and custom data events.
  unsigned Events() const override { return kBeforeReport | kAction | kCustomData; }
  void BeforeReport(const TCrashExceptionRecord&, bool& allowed) override {
    calls_.push_back(name_ + ":before");
    if (cancel_report) allowed = false;
  }
  // Records the action number under its own lock, vetoes only the chosen action, and may throw
  // after recording, to show that a receiver's failure does not stop the report.
  void ActionEvent(const TCrashExceptionRecord&, TCrashAction action, bool& go_on) override {
    const std::lock_guard<std::mutex> hold(calls_lock_);
    calls_.push_back(name_ + ":action" + std::to_string(static_cast<int>(action)));
    if (action == cancel_action) go_on = false;
    if (throws) throw std::runtime_error("receiver failure");
  }
  // Replaces the text with custom, which stays empty unless a test sets it.
  void CustomDataEvent(const TCrashExceptionRecord&, std::string& text) override { text = custom; }

  bool cancel_report = false;
  std::optional<TCrashAction> cancel_action;
  bool throws = false;
  std::string custom;

 private:
  std::string name_;
  std::mutex calls_lock_;  // background deliveries raise events on their thread
  std::vector<std::string>& calls_;
};

class ReportProcedureTest : public ::testing::Test {
 protected:
  // A request as the runtime raises it: an EDiskFull thrown at the return address inside the
  // program, on thread 7, with mode 1.
  ReportRequest Thrown(const std::string& message) {
    ReportRequest request;
    request.Exception.Object = std::make_exception_ptr(EDiskFull(message));
    request.Exception.Address = kThrowReturn;
    request.Exception.RaisedByRuntime = true;
    request.ModuleHandle = kProgram;
    request.Mode = 1;
    request.Params.ThreadId = 7;
    return request;
  }
  std::uint8_t Report(const std::string& message = "Disque plein") {
    return procedure.Run(Thrown(message));
  }
  std::vector<std::string> StoredReports() {
    TLogFile log;
    // Opens the log file afresh and returns its stored reports, one text per report.
    log.Open(log_file, true);
    return log.Reports();
  }
  TCrashModuleOptionsEx& Options() { return *system.program_options; }
  // Delivery configured: an upload, agreed to in the dialog.
  void ConfigureUpload() {
    Options().SetWebMode(WebMode::kHttp);
    Options().SetUploadUrl("http://support.quorvane.test/crash");
    // Clears every send flag, so whole-log, background and progress behaviour apply only when a
    // test sets them.
    Options().SetSendFlags({});
    dialog.outcome.Send = true;
  }
  std::vector<std::string> Warnings() const {
    std::vector<std::string> warnings;
    // rfind from position 0 tests the prefix, keeping only lines that start with [WARNING].
    for (const std::string& line : system.debug_output)
      if (line.rfind("[WARNING]", 0) == 0) warnings.push_back(line);
    return warnings;
  }

  // Members are built in declaration order. The log path needs the folder, the system needs the
  // path, the events need the receivers and procedures, and the procedure needs everything above
  // it, so reordering would pass on unbuilt objects.
  ScratchFolder folder{"procedure"};
  std::string log_file = folder.File("setup.clf");
  CrashLogState state;
  FakeReportSystem system{log_file};
  TCrashLogList receivers;
  TCrashLogProcedures procedures;
  TCrashLogEvents events{receivers, procedures};
  FakeDialog dialog;
  ScratchFolder temporary{"proceduretmp"};
  // Sends temporary files to the test's own folder, which one test later checks is empty.
  testing::ScopedTemporaryFolder temporary_in_use{temporary.Path()};
  SentReports sent;
  std::mutex report_lock;
  std::atomic<int> report_lock_holds{0};
  DeliveryOutput delivery{system, events,
                          [this](const std::function<void()>& body) {
                            const std::lock_guard<std::mutex> hold(report_lock);
                            sent.inside_report_lock = true;
                            body();
                            sent.inside_report_lock = false;
                            ++report_lock_holds;
                          },
                          [this](ProgressWindowOpener open_progress) {
                            return std::make_unique<RecordingPlatform>(sent,
                                                                       std::move(open_progress));
                          }};
  TCrashReportProcedure procedure{state, system, events, dialog, delivery};
};

// The first report is shown with a full stop added, counted, stored and leaves the stage idle. The
// second report shows the count 2 and adds a second stored report.
TEST_F(ReportProcedureTest, OneReportShownStoredAndCounted) {
  EXPECT_EQ(Report(), 0);
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0], "Disque plein.");
  EXPECT_EQ(state.ErrorCount, 1);
  // The request carries the return address 0x401105, and the state keeps the call 5 bytes earlier,
  // 0x401100, which the stored text shows as 00401100.
  EXPECT_EQ(state.LastReportedAddress, kThrowReturn - 5) << "the throwing call";
  EXPECT_EQ(state.StageCode, stage::kIdle);
  EXPECT_EQ(state.CurrentOptions.ModuleFileName(), "C:\\Helvin\\setup.exe");
  const auto stored = StoredReports();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_NE(stored[0].find("EDiskFull"), std::string::npos);
  EXPECT_NE(stored[0].find("00401100"), std::string::npos) << stored[0];
  EXPECT_NE(stored[0].find("PrepareFolder"), std::string::npos);
  EXPECT_EQ(system.paused, 1);
  EXPECT_EQ(system.resumed, 1);
  EXPECT_TRUE(system.ended.empty()) << "the program goes on";
  EXPECT_TRUE(Warnings().empty());

  Report("Disque absent");
  EXPECT_EQ(dialog.counts, (std::vector<int>{1, 2}));
  EXPECT_EQ(StoredReports().size(), 2u);
}

TEST_F(ReportProcedureTest, DialogMessageHasNoControlCharactersButLineBreaks) {
  // The tab becomes a space, the CRLF stays, and the full stop goes at the very end.
  Report("Disque\tplein\r\nà moitié");
  EXPECT_EQ(dialog.shown.at(0), "Disque plein\r\nà moitié.");
}

TEST_F(ReportProcedureTest, FilterWithAMessageShowsOnlyTheMessage) {
  // Classes and messages pair up by index. EDiskFull matches the first class, whose message shows
  // as information, with no dialog, log or count.
  Options().SetFilterClasses({"EDiskFull", "Exception"});
  Options().SetFilterMessages({"Libérez de la place.", ""});
  EXPECT_EQ(Report(), 0);
  EXPECT_EQ(system.filter_messages,
            (std::vector<std::string>{"Information.|Libérez de la place."}));
  EXPECT_TRUE(dialog.shown.empty());
  EXPECT_FALSE(FileExists(log_file));
  EXPECT_EQ(state.ErrorCount, 0);

  // Matched only through Exception, whose message is empty, the report is filtered without any
  // window.
  Options().SetFilterClasses({"Exception"});
  Options().SetFilterMessages({""});
  EXPECT_EQ(Report(), 0);
  EXPECT_EQ(system.filter_messages.size(), 1u) << "an empty message: no window at all";
  EXPECT_TRUE(dialog.shown.empty());
}

TEST_F(ReportProcedureTest, ReceiverThatCancelsLeavesTheDefaultHandling) {
  std::vector<std::string> calls;
  Receiver first("first", calls), second("second", calls);
  receivers.Add(&first);
  receivers.Add(&second);
  procedures.BeforeReport = [&](const TCrashExceptionRecord& record, bool&) {
    calls.push_back("procedure:before");
    EXPECT_EQ(record.Address, kThrowReturn - 5);
  };
  first.cancel_report = true;
  // A vetoed before-report event makes Run return 1 and skips the dialog, the log and the count.
  EXPECT_EQ(Report(), 1);
  // Receivers are called newest first and the procedure last, and the first receiver's veto still
  // lets the procedure be called.
  EXPECT_EQ(calls, (std::vector<std::string>{"second:before", "first:before", "procedure:before"}))
      << "the last registered first, the procedure last";
  EXPECT_TRUE(dialog.shown.empty());
  EXPECT_FALSE(FileExists(log_file));
  EXPECT_EQ(state.ErrorCount, 0);
}

TEST_F(ReportProcedureTest, ActionEventsRunOnTheEventThreadAndReceiverFailuresAreSwallowed) {
  class CountingThread : public EventThread {
   public:
    void Run(const std::function<void()>& call) override {
      ++calls;
      call();
    }
    int calls = 0;
  } thread;
  events.SetEventThread(&thread);
  std::vector<std::string> calls;
  Receiver receiver("r", calls);
  // The receiver throws after recording each action, yet all four actions run and the report is
  // stored.
  receiver.throws = true;
  receivers.Add(&receiver);
  EXPECT_EQ(Report(), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"r:before", "r:action0", "r:action1", "r:action2",
                                             "r:action3"}));
  EXPECT_EQ(thread.calls, 6) << "BeforeReport, CustomData and four actions";
  EXPECT_EQ(StoredReports().size(), 1u);
}

TEST_F(ReportProcedureTest, CancelledDisplayAndVetoedSave) {
  std::vector<std::string> calls;
  Receiver receiver("r", calls);
  receivers.Add(&receiver);
  // Vetoing the before-show action skips only the dialog. Vetoing the before-save action skips
  // storing, so the log still holds one report after the second run.
  receiver.cancel_action = TCrashAction::kBeforeShow;
  Report();
  EXPECT_TRUE(dialog.shown.empty()) << "ActionEvent 0 cancelled the display";
  EXPECT_EQ(StoredReports().size(), 1u) << "the report is stored anyway";
  receiver.cancel_action = TCrashAction::kBeforeSaveLog;
  Report();
  EXPECT_EQ(StoredReports().size(), 1u) << "ActionEvent 2 vetoed the writing";
}

TEST_F(ReportProcedureTest, CustomDataBecomesTheOtherSectionAndStepsTheRequest) {
  std::vector<std::string> calls;
  Receiver receiver("r", calls);
  // Both the custom text and the answer to the reproduce-steps question end up in the stored
  // report.
  receiver.custom = "Base: d:\\helvin\\ravel.ib";
  receivers.Add(&receiver);
  Options().SetLogFlags(Options().LogFlags().With(LogFlag::kAskReproduceSteps));
  Report();
  const std::string stored = StoredReports().at(0);
  EXPECT_NE(stored.find("Other Information"), std::string::npos) << stored;
  EXPECT_NE(stored.find("d:\\helvin\\ravel.ib"), std::string::npos);
  EXPECT_NE(stored.find("J'ai cliqué sur Procéder."), std::string::npos) << "the Request section";
}

TEST_F(ReportProcedureTest, CopyBoxPutsTheReportOnTheClipboard) {
  dialog.outcome.CopyToClipboard = true;
  Report();
  // The clipboard holds the report without the end marker the log adds after each stored report.
  EXPECT_EQ(system.clipboard + kStoredReportEnd, StoredReports().at(0));
}

TEST_F(ReportProcedureTest, CrashLoopEndsTheProgramWithItsAction) {
  // Error times are recorded so the rule can count them: three reports within one minute trigger
  // action 1 in the startup folder.
  Options().SetBehaviourFlags({BehaviourFlag::kRecordErrorTimes});
  Options().SetCrashLoopCount(3);
  Options().SetCrashLoopMinutes(1);
  Options().SetCrashLoopAction(1);
  state.StartupDirectory = "C:\\Helvin";
  // The clock moves 1 s per reading, so all three reports fall well within the minute.
  Report();
  Report();
  EXPECT_TRUE(system.ended.empty());
  Report();
  EXPECT_EQ(system.ended, (std::vector<std::uint8_t>{1}))
      << "the third report within a minute restarts";
  EXPECT_EQ(system.ended_in, "C:\\Helvin");
  EXPECT_EQ(state.ErrorTimes.size(), 3u);
}

TEST_F(ReportProcedureTest, CrashLoopCancelledOrSpreadOverTimeDoesNothing) {
  Options().SetBehaviourFlags({BehaviourFlag::kRecordErrorTimes});
  Options().SetCrashLoopCount(3);
  std::vector<std::string> calls;
  Receiver receiver("r", calls);
  receivers.Add(&receiver);
  // Vetoing the before-terminate action keeps the program running although three reports came
  // fast.
  receiver.cancel_action = TCrashAction::kBeforeTerminate;
  for (int i = 0; i < 3; ++i) Report();
  EXPECT_TRUE(system.ended.empty()) << "cancelled by ActionEvent 8";

  receiver.cancel_action.reset();
  // Clears the three earlier times, so only the spread-out reports count.
  state.ErrorTimes.clear();
  system.seconds_step = 20;  // two clock readings per report: reports 40 s apart
  for (int i = 0; i < 3; ++i) Report();
  EXPECT_TRUE(system.ended.empty()) << "three reports spanning 80 s";
}

TEST_F(ReportProcedureTest, TerminateChosenInTheDialog) {
  // Action 0, asked for in the dialog, is carried out once the view confirms it.
  Options().SetAfterErrorAction(0);
  dialog.outcome.AfterErrorRequested = true;
  Report();
  EXPECT_EQ(system.ended, (std::vector<std::uint8_t>{0}));
}

TEST_F(ReportProcedureTest, LogThatCannotBeReadOrWrittenEndsInTheWarning) {
  // The duplicate check has to read the log, so a failing read becomes a ceLogError warning while
  // the report still shows.
  Options().SetLogFlags(Options().LogFlags().With(LogFlag::kNoDuplicateReports));
  system.reading_fails = true;
  EXPECT_EQ(Report(), 0);
  ASSERT_EQ(dialog.shown.size(), 1u) << "the report goes on";
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_NE(Warnings()[0].find("ceLogError"), std::string::npos);
  EXPECT_NE(Warnings()[0].find("Log: the log cannot be read"), std::string::npos) << Warnings()[0];

  system.reading_fails = false;
  ASSERT_TRUE(RemoveFile(log_file));
  // A folder in place of the file makes storing fail, which gives a second warning.
  ASSERT_TRUE(ForceDirectories(log_file));  // a folder where the file should be
  EXPECT_EQ(Report(), 0);
  EXPECT_EQ(dialog.shown.size(), 2u);
  ASSERT_EQ(Warnings().size(), 2u) << "storing failed";
  EXPECT_NE(Warnings()[1].find("ceLogError"), std::string::npos) << Warnings()[1];
}

TEST_F(ReportProcedureTest, NewVersionClearsTheLogWithOrWithoutSaveLog) {
  system.version = "26.0.0.0";
  Report();
  ASSERT_TRUE(FileExists(log_file));
  // With the clear flag set and SaveLog off, the version change deletes the old log and nothing is
  // written in its place.
  Options().SetLogFlags(Options().LogFlags().With(LogFlag::kNewVersionClearsLog));
  Options().SetSaveLog(false);
  system.version = "26.0.0.1";
  Report();
  EXPECT_FALSE(FileExists(log_file)) << "the log of the former version is deleted";
}

TEST_F(ReportProcedureTest, DialogFailureIsAWarningAndTheReportIsStored) {
  // A throwing dialog gives a ceShowError warning naming the GUI step, and the report is still
  // stored.
  dialog.fails = true;
  EXPECT_EQ(Report(), 0);
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_NE(Warnings()[0].find("ceShowError"), std::string::npos);
  EXPECT_NE(Warnings()[0].find("GUI: no desktop"), std::string::npos);
  EXPECT_EQ(StoredReports().size(), 1u);
}

// Nobody could say no: the report goes as the options say without a dialog.
TEST_F(ReportProcedureTest, AReportThatNeverShowedIsSentAsTheOptionsSay) {
  // The dialog never shows, so its unticked Send box is never read and the options decide: the
  // upload goes ahead.
  ConfigureUpload();
  dialog.outcome.Send = false;
  dialog.fails = true;
  Report();
  EXPECT_EQ(sent.uploads.size(), 1u) << "the dialog could not be shown";
  EXPECT_EQ(StoredReports().size(), 1u);

  dialog.fails = false;
  std::vector<std::string> calls;
  Receiver receiver("r", calls);
  receiver.cancel_action = TCrashAction::kBeforeShow;
  receivers.Add(&receiver);
  Report();
  EXPECT_EQ(sent.uploads.size(), 2u) << "a receiver cancelled the display";

  receiver.cancel_action.reset();
  Report();
  EXPECT_EQ(sent.uploads.size(), 2u) << "shown, the send box unticked: nothing sent";
}

// A failure that stops the report on its way (another thread stores it while
// the dialog shows): it is in the log once, and not again at the store step.
TEST_F(ReportProcedureTest, AReportStoredWhileItShowsIsStoredOnce) {
  // The hook stores the open report while the dialog is up, as another thread would. The store
  // step afterwards finds it already stored, and a later call finds no open report.
  dialog.on_show = [this] { procedure.StoreOpenReport(); };
  Report();
  ASSERT_EQ(StoredReports().size(), 1u);
  procedure.StoreOpenReport();
  EXPECT_EQ(StoredReports().size(), 1u) << "no report is open between reports";
}

// The report's own thread fails in the dialog: the report is stored, the
// paused threads go on, and the procedure is ready for the next report.
TEST_F(ReportProcedureTest, AnAbandonedReportIsStoredAndLeavesNothingPaused) {
  dialog.on_show = [this] {
    // Abandon, called from inside the dialog, must resume threads and reset the stage before Show
    // returns.
    procedure.Abandon();
    EXPECT_EQ(system.resumed, system.paused) << "paused threads resumed at once";
    EXPECT_EQ(state.StageCode, stage::kIdle);
  };
  Report();
  EXPECT_EQ(StoredReports().size(), 1u);
}

TEST_F(ReportProcedureTest, OwnFailureIsAnInternalErrorQuotingTheStage) {
  system.facts_fail = true;
  // The failure while reading facts is caught. Run returns 0 and one [ERROR] line quotes the stage
  // code and the throwing call's address; the stage returns to idle and the paused threads resume.
  EXPECT_EQ(Report(), 0) << "as if handled";
  ASSERT_EQ(system.debug_output.size(), 1u);
  EXPECT_EQ(
      system.debug_output[0].rfind("[ERROR] - Section: StageCode = 703 - Address: 00401100", 0), 0u)
      << system.debug_output[0];
  EXPECT_EQ(state.StageCode, stage::kIdle);
  EXPECT_EQ(system.resumed, 1) << "paused threads are resumed";
  EXPECT_TRUE(dialog.shown.empty());
}

TEST_F(ReportProcedureTest, DisabledShowDialogStillStores) {
  // Clearing every dialog flag, the one that shows the dialog included, still stores and counts
  // the report.
  Options().SetDialogFlags({});
  Report();
  EXPECT_TRUE(dialog.shown.empty());
  EXPECT_EQ(StoredReports().size(), 1u);
  EXPECT_EQ(state.ErrorCount, 1);
}

TEST_F(ReportProcedureTest, ExceptionThatEscapedItsThreadPausesNoThread) {
  ReportRequest request = Thrown("Fin du fil");
  // For a top-level exception, the matching filter is not applied and no thread is paused.
  request.Exception.ThreadTopLevel = true;
  Options().SetFilterClasses({"Exception"});
  procedure.Run(request);
  EXPECT_EQ(dialog.shown.size(), 1u) << "no filter applies";
  EXPECT_EQ(system.paused, 0);
}

TEST_F(ReportProcedureTest, AgreedDeliveryUploadsTheStoredReportAndTellsTheReceivers) {
  ConfigureUpload();
  std::vector<std::string> calls;
  Receiver receiver("r", calls);
  receivers.Add(&receiver);
  Report();
  ASSERT_EQ(sent.uploads.size(), 1u);
  const auto& files = sent.uploads[0];
  ASSERT_EQ(files.count("setup.clf"), 1u) << "the log copy, under the log's name";
  EXPECT_EQ(files.at("setup.clf"), StoredReports().at(0))
      << "the report as stored, with its ending";
  // Delivery adds actions 6 and 7 after the first four.
  EXPECT_EQ(calls, (std::vector<std::string>{"r:before", "r:action0", "r:action1", "r:action2",
                                             "r:action3", "r:action6", "r:action7"}));
  EXPECT_TRUE(Warnings().empty());
  // Any copy made for sending must be gone from the temporary folder.
  EXPECT_TRUE(OrdinaryFileNames(temporary.Path()).empty()) << "no temporary file left";

  dialog.outcome.Send = false;
  Report();
  EXPECT_EQ(sent.uploads.size(), 1u) << "the send box unticked: nothing sent";
}

TEST_F(ReportProcedureTest, SendWholeLogSendsEveryStoredReport) {
  ConfigureUpload();
  // With the whole log sent, the second upload holds both stored reports.
  Options().SetSendFlags({SendFlag::kSendWholeLog});
  Report("Disque plein");
  Report("Disque absent");
  ASSERT_EQ(sent.uploads.size(), 2u);
  const std::string sent_log = sent.uploads[1].at("setup.clf");
  EXPECT_NE(sent_log.find("Disque plein"), std::string::npos) << sent_log;
  EXPECT_NE(sent_log.find("Disque absent"), std::string::npos);
}

TEST_F(ReportProcedureTest, FailedUploadIsAWarningAndAnErrorBoxOnlyWhileTheProgressWindowShows) {
  ConfigureUpload();
  sent.upload_works = false;
  // An opener is set, but only the ShowSendProgress flag uses it. With the flag off, the failed
  // upload is only a warning; with it on, Upload gets a progress window and the failure also
  // appears in an error box.
  delivery.SetProgressWindow(
      [](const TCrashModuleOptions&) { return std::make_unique<SilentProgress>(); });
  Report();
  ASSERT_EQ(Warnings().size(), 1u);
  // The warning names the code, the address of the throwing call and the quoted failure text.
  EXPECT_EQ(Warnings()[0],
            "[WARNING] - Code: ceWebHTTPError - Address: 00401100 - Message: \"HTTP error code: "
            "500 (Internal Server "
            "Error)\"");
  EXPECT_TRUE(system.error_boxes.empty()) << "ShowSendProgress is off: no progress window, no box";
  EXPECT_EQ(sent.progress_shown, (std::vector<bool>{false}));

  Options().SetSendFlags({SendFlag::kShowSendProgress});
  Report();
  EXPECT_EQ(sent.progress_shown, (std::vector<bool>{false, true}));
  EXPECT_EQ(system.error_boxes,
            (std::vector<std::string>{"HTTP error code: 500 (Internal Server Error)"}));
}

TEST_F(ReportProcedureTest, BackgroundDeliveryHoldsTheReportLockThenCarriesOutTheChosenEnd) {
  ConfigureUpload();
  Options().SetSendFlags({SendFlag::kSendInBackground});
  Options().SetAfterErrorAction(0);
  dialog.outcome.AfterErrorRequested = true;
  std::vector<std::string> calls;
  Receiver receiver("r", calls);
  receivers.Add(&receiver);
  EXPECT_EQ(Report(), 0);
  // Run returns before the background upload ends, so the test waits for it before reading what it
  // recorded.
  ASSERT_TRUE(delivery.WaitForBackgroundDeliveries(std::chrono::minutes(1)));
  EXPECT_EQ(report_lock_holds, 2)
      << "the delivery, then the crash-loop rule and the after-error action";
  // Takes sent.lock because the delivery thread wrote these records.
  const std::lock_guard<std::mutex> hold(sent.lock);
  ASSERT_EQ(sent.uploads.size(), 1u);
  EXPECT_EQ(sent.uploaded_inside_report_lock, (std::vector<bool>{true}));
  EXPECT_NE(sent.uploads[0].at("setup.clf").find("Disque plein"), std::string::npos);
  EXPECT_EQ(system.ended, (std::vector<std::uint8_t>{0})) << "terminate, confirmed in the dialog";
  EXPECT_EQ(calls.back(), "r:action7")
      << "ActionEvent 8 was raised once, by the dialog's confirmation";
}

}  // namespace
}  // namespace hv
