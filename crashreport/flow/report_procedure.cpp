/*
 * Carries one exception through its report: picks the options of the module concerned, applies the
 * exception filter, scans call stacks and pauses other threads, builds the text, checks for
 * duplicates, shows the dialog, stores the report and hands it to delivery. Each step first writes
 * its stage to state_.StageCode, so that Run, which catches whatever Stages throws, can name that
 * stage in the internal error. The open report, guarded by open_lock_, is taken by exactly one of
 * the store step, StoreOpenReport or Run's end, so a report is stored at most once.
 */
#include "crashreport/flow/report_procedure.h"

#include <utility>

#include "base/ansi_string.h"
#include "crashreport/flow/crash_loop.h"
#include "crashreport/flow/exception_filter.h"
#include "crashreport/flow/stage_code.h"
#include "crashreport/log/log_store.h"
#include "crashreport/report/report_values.h"

namespace hv {
namespace {

// A module counts only when it carries build-time data, shown by a nonzero DataVersion; a null
// module has none.
bool HasBuildTimeData(const TCrashModuleInfo* module) {
  return module != nullptr && module->DataVersion != 0;
}

// Resumes the threads paused for the report however the report ends.
class PausedThreads {
 public:
  explicit PausedThreads(ReportSystem& system) : system_(system) {}
  PausedThreads(const PausedThreads&) = delete;
  PausedThreads& operator=(const PausedThreads&) = delete;
  // Declared in Stages after the call stacks are scanned, so ResumePausedThreads runs on every
  // later return or exception, also when nothing was paused because the exception escaped its
  // thread.
  ~PausedThreads() { system_.ResumePausedThreads(); }

 private:
  ReportSystem& system_;
};

}  // namespace

std::string DialogMessageText(const std::string& report_message) {
  std::string text = report_message;
  for (char& c : text) {
    // Tabs and other control bytes become blanks while line breaks stay: "a\tb\r\nc" becomes "a
    // b\r\nc". Bytes of 128 and above are kept, since the cast makes them unsigned.
    if (static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n') c = ' ';
  }
  return text;
}

std::uint8_t TCrashReportProcedure::Run(const ReportRequest& request) noexcept {
  std::uint8_t result = 0;
  // The outer try catches a failure of DebugOutput or of building the error text, so nothing
  // leaves this noexcept function.
  try {
    try {
      result = Stages(request);
    } catch (const std::exception& error) {
      system_.DebugOutput(
          InternalErrorText(StageSectionText(state_.StageCode), address_, error.what()));
    } catch (...) {
      system_.DebugOutput(
          InternalErrorText(StageSectionText(state_.StageCode), address_, "Unknown exception."));
    }
  } catch (...) {
    // Not even the debugger output could be written: the program goes on.
  }
  // A report that ended before its store step is not stored later.
  static_cast<void>(TakeOpenReport());
  // record_ points at a local of Stages, which is gone by now; while it is null,
  // CarryOutAfterErrorAction builds a record from the options alone.
  record_ = nullptr;
  state_.StageCode = stage::kIdle;
  return result;
}

void TCrashReportProcedure::Warn(TCrashLogErrorCode code, const std::string& message) {
  try {
    system_.DebugOutput(InternalWarningText(code, address_, message));
  } catch (...) {
    // A warning that cannot be told is dropped; the report goes on.
  }
}

TCrashModuleInfo* TCrashReportProcedure::ModuleForOptions(const ReportRequest& request,
                                                          std::uint64_t address) {
  TCrashModulesList& modules = system_.Modules();
  state_.StageCode = stage::kModuleOfAddress;
  // First the module holding the exception address. Then the calling module named by the request,
  // when that one has no build-time data.
  TCrashModuleInfo* module = modules.FindOrCreateForAddress(address);
  if (!HasBuildTimeData(module)) {
    state_.StageCode = stage::kModuleOfCaller;
    module = modules.FindOrCreate(request.ModuleHandle);
  }
  TCrashModuleInfo* main = nullptr;
  // The main module is looked up when the chosen module lacks build-time data or its options ask
  // for UseMainModuleOptions.
  if (!HasBuildTimeData(module) || (module->Options && module->Options->BehaviourFlags().Has(
                                                           BehaviourFlag::kUseMainModuleOptions))) {
    state_.StageCode = stage::kMainModule;
    main = modules.FindOrCreate(system_.MainModule());
  }
  // Main wins whenever it was looked up and has data. Otherwise the earlier module if it has data,
  // else main, which may be null or without data.
  if (HasBuildTimeData(main)) return main;
  return HasBuildTimeData(module) ? module : main;
}

std::uint8_t TCrashReportProcedure::Stages(const ReportRequest& request) {
  state_.StageCode = stage::kThreads;
  // The snapshot comes first because both the call-stack scan and the pause step read it.
  const std::unique_ptr<TCrashThreadsSnapshot> threads = system_.SnapshotThreads();
  const std::uint64_t address = ReportedAddress(request.Exception);
  address_ = address;
  // LastReportedAddress stays in the shared state after the report; address_ is the copy used for
  // this report's warnings.
  state_.LastReportedAddress = address;
  TCrashModulesList& modules = system_.Modules();
  modules.DropChanged();

  // When no module with options is found, CurrentOptions keeps what an earlier report assigned.
  TCrashModuleOptionsEx& options = state_.CurrentOptions;
  if (TCrashModuleInfo* module = ModuleForOptions(request, address);
      module != nullptr && module->Options) {
    state_.StageCode = stage::kOptions;
    options.Assign(module->Options.get());
    options.SetModuleFileName(module->FileName);
  }

  state_.StageCode = stage::kFilter;
  if (const std::optional<FilterHit> hit = MatchExceptionFilter(options, request.Exception)) {
    if (!hit->Message.empty()) {
      state_.StageCode = stage::kFilterMessage;
      system_.ShowFilterMessage(options.Text(CrashText::kInformationCaption), hit->Message);
    }
    // A filtered exception counts as dealt with: nothing is paused, stored or sent, and the
    // caller's default handling does not run.
    return 0;
  }

  const std::uint32_t thread_id = request.Params.ThreadId;
  ReportCallStack stack;
  state_.StageCode = stage::kCallStack;
  system_.ScanExceptionThread(request, address, *threads, stack);
  state_.StageCode = stage::kOtherThreads;
  system_.ScanOtherThreads(thread_id, *threads, options.CallStackFlags(), stack);
  TCrashStackList& call_stack = stack.Entries;
  const TCrashThreadSummaries& summaries = stack.Threads;

  PausedThreads paused(system_);
  if (!request.Exception.ThreadTopLevel) {
    state_.StageCode = stage::kPauseThreads;
    system_.PauseThreads(*threads, options.BehaviourFlags(), thread_id);
  }

  state_.StageCode = stage::kModules;
  // Modules are enumerated only when the log's modules section asks for them.
  if (options.LogFlags().Has(LogFlag::kModulesSection)) modules.Enumerate();

  state_.StageCode = stage::kRecord;
  const TCrashExceptionRecord record{&request.Exception, address,  thread_id,
                                     &call_stack,        &options, &modules};
  record_ = &record;
  ReportInput input;
  input.Options = &options;
  input.StartTime = state_.StartTime;
  if (const TCrashModuleInfo* main = modules.FindOrCreate(system_.MainModule()))
    input.BuildDate = main->BuildDate;
  input.ReportTime = system_.Now();
  input.Exception = ReportedExceptionFacts(request.Exception);
  input.Exception.Address = address;
  input.CallStack = &call_stack;
  input.Threads = &summaries;
  input.Modules = &modules;
  state_.StageCode = stage::kSystemFacts;
  system_.ReadFacts(request, input);
  state_.StageCode = stage::kReportText;
  ReportView view;
  view.Options = &options;
  view.Record = &record;
  view.Text = BuildReportText(input);
  view.CallStack = &call_stack;
  view.Threads = &summaries;
  view.Modules = &modules;
  view.ReportTime = input.ReportTime;
  view.DateText = ReportDate(input.ReportTime, input.System.UtcOffsetMinutes);
  view.Windowed = input.Application.Windowed;

  const std::string message = ExceptionMessageText(input.Exception, input.Architecture);
  state_.StageCode = stage::kDuplicateCheck;
  if (options.LogFlags().Has(LogFlag::kNoDuplicateReports)) {
    // A zero address leaves the address empty, so such reports compare by module, exception type
    // and message alone.
    const ReportIdentity identity{
        address == 0 ? std::string() : HexText(address, AddressDigits(input.Architecture)),
        input.Exception.ModuleName, ExceptionTypeText(input.Exception), message};
    try {
      view.Duplicate = IsDuplicateReport(options, system_.LogFileName(options, true), identity);
    } catch (const std::exception& error) {
      // A log that cannot be read leaves Duplicate false, so the report counts as new.
      Warn(TCrashLogErrorCode::ceLogError, std::string("Log: ") + error.what());
    }
  }
  state_.StageCode = stage::kScreenshot;
  delivery_.TakeScreenshot(view);
  // A receiver's cancel returns 1 so the caller's default handling runs; nothing has been opened
  // or stored yet.
  if (!events_.BeforeReport(record)) return 1;

  state_.StageCode = stage::kAllowed;
  if (options.BehaviourFlags().Has(BehaviourFlag::kRecordErrorTimes)) {
    // Each allowed report adds its time, which ApplyCrashLoopRule later checks against
    // CrashLoopCount.
    RecordErrorTime(state_.ErrorTimes, system_.Now(), options.CrashLoopCount());
  }
  view.OtherText = events_.CustomData(record);
  if (!view.OtherText.empty()) {
    input.OtherText = view.OtherText;
    // The text is rebuilt so the Other section is in it before the report is opened.
    view.Text = BuildReportText(input);
  }
  // From here until the store step takes it, StoreOpenReport or Abandon can store this report if
  // the procedure will not get there.
  Open(options, view, input.Application.Version);
  state_.StageCode = stage::kErrorCount;
  // Counts reports that passed the filter and were not cancelled; the third such report in a run
  // shows 3.
  view.ErrorCount = ++state_.ErrorCount;
  state_.StageCode = stage::kDialogMessage;
  view.DialogMessage = DialogMessageText(message);
  // The answer is kept in the shared state, so CarryOutAfterErrorAction does not ask receivers a
  // second time.
  view.ConfirmAfterErrorAction = [this, &record] {
    state_.AfterErrorConfirmed = events_.Action(record, TCrashAction::kBeforeTerminate);
    return state_.AfterErrorConfirmed;
  };

  DialogOutcome outcome;
  state_.StageCode = stage::kShowDialog;
  // Without ShowDialog, or when the BeforeShow receiver cancels, outcome stays all false and
  // delivery follows the options alone.
  if (options.DialogFlags().Has(DialogFlag::kShowDialog)) {
    state_.StageCode = stage::kBeforeShow;
    if (events_.Action(record, TCrashAction::kBeforeShow)) {
      state_.StageCode = stage::kShow;
      try {
        // A Show that throws leaves outcome at its defaults with Shown false; AfterShow is still
        // raised.
        outcome = dialog_->Show(view);
        outcome.Shown = true;
      } catch (const std::exception& error) {
        Warn(TCrashLogErrorCode::ceShowError,
             std::string(dialog_->OutputName()) + ": " + error.what());
      }
      state_.StageCode = stage::kAfterShow;
      events_.Action(record, TCrashAction::kAfterShow);
    }
  }
  if (outcome.AfterErrorRequested) state_.AfterErrorRequested = true;
  const bool will_deliver = delivery_.WillDeliver(view, outcome);
  // Steps are asked only in a windowed program, for a new error, and when the report will be sent
  // or saved.
  if (options.LogFlags().Has(LogFlag::kAskReproduceSteps) && input.Application.Windowed &&
      !view.Duplicate && (will_deliver || options.SaveLog())) {
    input.RequestText = Trim(dialog_->AskReproduceSteps(view));
    if (!input.RequestText.empty()) {
      view.Text = BuildReportText(input);
      // Reopening replaces the open report, so the stored text includes the typed steps.
      Open(options, view, input.Application.Version);
    }
  }
  delivery_.PrepareAttachments(view, outcome);

  state_.StageCode = stage::kStore;
  try {
    // A name that cannot be found stays empty and the report is not stored.
    view.LogFileName = system_.LogFileName(options, false);
  } catch (const std::exception& error) {
    Warn(TCrashLogErrorCode::ceLogError, std::string("Log: ") + error.what());
  }
  const LogStoreEvents store_events{
      [&] { return events_.Action(record, TCrashAction::kBeforeSaveLog); },
      [&] { return events_.ActionError(record, TCrashAction::kAfterSaveLog); },
      [&] { events_.Action(record, TCrashAction::kAfterSaveLog); },
      [&](const std::string& word, const std::string& failure) {
        Warn(TCrashLogErrorCode::ceLogError, word + ": " + failure);
      }};
  // Stored already when a failure on the way got there first.
  std::optional<OpenReport> report = TakeOpenReport();
  // When StoreOpenReport took the report first, nothing is stored here and WholeLog stays empty.
  if (report && !view.LogFileName.empty()) {
    report->Store.LogFileName = view.LogFileName;
    ClearLogOfOtherVersion(options, report->Store, store_events);
    view.WholeLog = StoreReport(options, report->Store, store_events);
  }
  // The clipboard gets the final text, typed steps included.
  if (outcome.CopyToClipboard) system_.PutOnClipboard(view.Text.Whole);

  state_.StageCode = stage::kDeliver;
  const DeliveryJob job{&view, outcome, [this] { ApplyCrashLoopRule(); },
                        [this] { CarryOutAfterErrorAction(); }};
  // A background delivery applies the crash-loop rule and the after-error action itself, so Stages
  // returns at once.
  if (delivery_.Deliver(job)) return 0;
  // The crash-loop rule runs first so that it can request the after-error action carried out
  // below.
  ApplyCrashLoopRule();
  state_.StageCode = stage::kFreeCallStack;
  call_stack.clear();
  state_.StageCode = stage::kAfterErrorAction;
  CarryOutAfterErrorAction();
  return 0;
}

void TCrashReportProcedure::ApplyCrashLoopRule() {
  // Reaching the loop count requests CrashLoopAction and drops any earlier confirmation, so
  // receivers are asked again.
  if (!CrashLoopReached(state_.CurrentOptions, state_.ErrorTimes)) return;
  state_.AfterErrorRequested = true;
  state_.AfterErrorConfirmed = false;
  state_.CurrentOptions.SetAfterErrorAction(state_.CurrentOptions.CrashLoopAction());
}

void TCrashReportProcedure::CarryOutAfterErrorAction() {
  if (!state_.AfterErrorRequested) return;
  // Receivers are asked only when the dialog's confirmation did not already approve.
  if (!state_.AfterErrorConfirmed) {
    const TCrashExceptionRecord options_only{nullptr, address_, 0, nullptr, &state_.CurrentOptions,
                                             nullptr};
    state_.AfterErrorConfirmed = events_.Action(record_ != nullptr ? *record_ : options_only,
                                                TCrashAction::kBeforeTerminate);
  }
  const bool confirmed = state_.AfterErrorConfirmed;
  // Both flags are cleared even when the action is cancelled, so the next report starts with
  // nothing pending.
  state_.AfterErrorRequested = false;
  state_.AfterErrorConfirmed = false;
  if (confirmed)
    system_.EndAfterError(state_.CurrentOptions.AfterErrorAction(), state_.StartupDirectory);
}

void TCrashReportProcedure::Open(const TCrashModuleOptions& options, const ReportView& view,
                                 const std::string& version) {
  // The log file name is left empty; the store step or StoreOpenReport sets it just before
  // storing.
  OpenReport report{&options, {"", view.Text.Whole, view.Duplicate, version}};
  const std::lock_guard<std::mutex> hold(open_lock_);
  open_ = std::move(report);
}

std::optional<TCrashReportProcedure::OpenReport> TCrashReportProcedure::TakeOpenReport() {
  const std::lock_guard<std::mutex> hold(open_lock_);
  // Exchanging leaves the slot empty, so whichever caller takes the report first is the only one
  // to store it.
  return std::exchange(open_, std::nullopt);
}

void TCrashReportProcedure::StoreOpenReport() noexcept {
  try {
    std::optional<OpenReport> report = TakeOpenReport();
    if (!report) return;
    // No receiver is called: saving is always allowed, no after-save error is reported and the
    // after-save event does nothing. Failures still become warnings.
    const LogStoreEvents silent{[] { return true; }, [] { return false; }, [] {},
                                [this](const std::string& word, const std::string& failure) {
                                  Warn(TCrashLogErrorCode::ceLogError, word + ": " + failure);
                                }};
    report->Store.LogFileName = system_.LogFileName(*report->Options, false);
    ClearLogOfOtherVersion(*report->Options, report->Store, silent);
    static_cast<void>(StoreReport(*report->Options, report->Store, silent));
  } catch (const std::exception& error) {
    Warn(TCrashLogErrorCode::ceLogError, std::string("Log: ") + error.what());
  } catch (...) {
    // Nothing is left to tell it to: the program goes on to its end.
  }
}

void TCrashReportProcedure::Abandon() noexcept {
  // The report is stored before threads resume, so a resumed thread cannot change what gets
  // stored.
  StoreOpenReport();
  try {
    system_.ResumePausedThreads();
  } catch (...) {
    // A thread that cannot be resumed stays as it is.
  }
  // Stages will not return on this thread, so this does what Run would do at its end.
  record_ = nullptr;
  state_.StageCode = stage::kIdle;
}

}  // namespace hv
