#include "crashreport/flow/delivery_output.h"

#include <utility>
#include <vector>

#include "crashreport/delivery/report_delivery.h"
#include "crashreport/delivery/send_thread.h"
#include "crashreport/flow/internal_errors.h"

namespace hv {
namespace {

TCrashLogErrorCode WarningCode(DeliveryFailure failure) {
  switch (failure) {
    case DeliveryFailure::kEmailMapi: return TCrashLogErrorCode::ceEmailMAPIError;
    case DeliveryFailure::kEmailShell: return TCrashLogErrorCode::ceEmailShellError;
    case DeliveryFailure::kEmailSmtp: return TCrashLogErrorCode::ceEmailSMTPError;
    case DeliveryFailure::kWebHttp: return TCrashLogErrorCode::ceWebHTTPError;
    case DeliveryFailure::kWebHttps: return TCrashLogErrorCode::ceWebHTTPSError;
    case DeliveryFailure::kWebFtp: break;
  }
  return TCrashLogErrorCode::ceWebFTPError;
}

TCrashAction Before(DeliveryWay way) {
  return way == DeliveryWay::kEmail ? TCrashAction::kBeforeEmail : TCrashAction::kBeforeUpload;
}
TCrashAction After(DeliveryWay way) {
  return way == DeliveryWay::kEmail ? TCrashAction::kAfterEmail : TCrashAction::kAfterUpload;
}

// The report flow's receivers, told about one report. The record is held
// by value: a delivery in the background outlives the report procedure.
class ReceiversOfReport final : public DeliveryEvents {
 public:
  ReceiversOfReport(TCrashLogEvents& events, const TCrashExceptionRecord& record)
      : events_(events), record_(record) {}

  bool BeforeSending(DeliveryWay way) override { return events_.Action(record_, Before(way)); }
  bool RetryAfterFailure(DeliveryWay way) override {
    return events_.ActionError(record_, After(way));
  }
  void AfterSending(DeliveryWay way) override { events_.Action(record_, After(way)); }
  void Attachments(std::vector<std::string>& files) override {
    events_.Attachments(record_, files);
  }
  void WebFields(std::vector<std::string>& names, std::vector<std::string>& values) override {
    events_.WebFields(record_, names, values);
  }

 private:
  TCrashLogEvents& events_;
  const TCrashExceptionRecord record_;
};

// A failed way of sending is an internal warning of the report; while the
// progress window shows, the user also sees it in an "Error." box.
class ReportWarnings final : public DeliveryWarnings {
 public:
  ReportWarnings(ReportSystem& system, std::uint64_t exception_address)
      : system_(system), exception_address_(exception_address) {}

  void Warn(DeliveryFailure failure, const std::string& message, bool progress_open) override {
    system_.DebugOutput(InternalWarningText(WarningCode(failure), exception_address_, message));
    if (progress_open) system_.ShowErrorBox(message);
  }

 private:
  ReportSystem& system_;
  const std::uint64_t exception_address_;
};

// What decides whether and what to send, without the report's texts.
DeliveryReport DeliveryChoices(const ReportView& view, const DialogOutcome& outcome) {
  DeliveryReport report;
  report.WindowedProgram = view.Windowed;
  report.Duplicate = view.Duplicate;
  report.DialogShown = outcome.Shown;
  report.SendTicked = outcome.Send;
  report.ScreenshotTicked = outcome.AttachScreenshot;
  return report;
}

// The report's texts, added to the choices of a report that will be sent.
void AddReportTexts(const ReportView& view, DeliveryReport& report) {
  report.ReportText = view.Text.Whole;
  report.TextToSend = view.WholeLog ? *view.WholeLog : view.Text.Whole;
  report.LogFileName = view.LogFileName;
  report.ReportTime = view.ReportTime;
  report.DateText = view.DateText;
}

}  // namespace

DeliveryOutput::DeliveryOutput(ReportSystem& system, TCrashLogEvents& events,
                               ReportLockRunner under_report_lock,
                               DeliveryPlatformMaker make_platform)
    : system_(system),
      events_(events),
      under_report_lock_(std::move(under_report_lock)),
      make_platform_(std::move(make_platform)) {}

bool DeliveryOutput::WaitForBackgroundDeliveries(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> hold(background_lock_);
  return background_over_.wait_for(hold, limit, [this] { return background_running_ == 0; });
}

bool DeliveryOutput::WillDeliver(const ReportView& view, const DialogOutcome& outcome) {
  return hv::WillDeliver(*view.Options, DeliveryChoices(view, outcome));
}

void DeliveryOutput::TakeScreenshot(const ReportView& view) {
  screenshot_.reset();
  const TCrashModuleOptions& options = *view.Options;
  // Only a report that can go with a screenshot pays for taking one.
  if (!DeliveryConfigured(options) || view.Duplicate ||
      !options.SendFlags().Has(SendFlag::kAttachScreenshot))
    return;
  screenshot_ = ::hv::TakeScreenshot(options.SendFlags().Has(SendFlag::kScreenshotActiveWindow));
}

void DeliveryOutput::PrepareAttachments(const ReportView& view, const DialogOutcome& outcome) {
  const std::optional<ScreenPicture> picture = std::move(screenshot_);
  screenshot_.reset();
  if (!picture) return;
  const DeliveryReport choices = DeliveryChoices(view, outcome);
  if (!hv::WillDeliver(*view.Options, choices) || !ScreenshotWanted(*view.Options, choices)) return;
  // A screenshot that cannot be written is left out: the file is missing
  // from the attachments and the report goes without it.
  static_cast<void>(WriteScreenshotPng(*picture, ScreenshotFilePath()));
}

ProgressWindowOpener DeliveryOutput::ProgressFor(const ReportView& view) const {
  if (!open_progress_ || !view.Windowed ||
      !view.Options->SendFlags().Has(SendFlag::kShowSendProgress))
    return {};
  return open_progress_;
}

bool DeliveryOutput::Deliver(const DeliveryJob& job) {
  const ReportView& view = *job.View;
  DeliveryReport report = DeliveryChoices(view, job.Outcome);
  if (!hv::WillDeliver(*view.Options, report)) return false;
  AddReportTexts(view, report);
  if (view.Options->SendFlags().Has(SendFlag::kSendInBackground) &&
      DeliverInBackground(job, report))
    return true;
  // In place: the report thread already holds the report lock.
  ReceiversOfReport events(events_, *view.Record);
  ReportWarnings warnings(system_, view.Record->Address);
  const std::unique_ptr<DeliveryPlatform> platform = make_platform_(ProgressFor(view));
  static_cast<void>(TReportDelivery(*view.Options, report, *platform, events, warnings).Deliver());
  return false;
}

bool DeliveryOutput::DeliverInBackground(const DeliveryJob& job, const DeliveryReport& report) {
  const ReportView& view = *job.View;
  // The report's options as they are now: the next report changes the
  // module's while this one is still being sent.
  auto options = std::make_unique<TCrashModuleOptionsEx>(view.Options->ModuleFileName(), false);
  options->Assign(view.Options);
  // The exception, its stack and the module list end with the report; the
  // receivers of a background delivery learn its address, thread and
  // options.
  const TCrashExceptionRecord record{nullptr, view.Record->Address, view.Record->ThreadId,
                                     nullptr, options.get(),        nullptr};
  auto background = std::make_unique<BackgroundDelivery>();
  background->Events = std::make_unique<ReceiversOfReport>(events_, record);
  background->Warnings = std::make_unique<ReportWarnings>(system_, record.Address);
  background->Options = std::move(options);
  background->Report = report;
  background->Platform = make_platform_(ProgressFor(view));
  background->UnderReportLock = under_report_lock_;
  background->After = [this, apply_rule = job.ApplyCrashLoopRule,
                       carry_out = job.CarryOutAfterErrorAction](bool) {
    // The report state these steps change is the report lock's.
    under_report_lock_([&] {
      apply_rule();
      carry_out();
    });
    const std::lock_guard<std::mutex> hold(background_lock_);
    --background_running_;
    background_over_.notify_all();
  };
  {
    const std::lock_guard<std::mutex> hold(background_lock_);
    ++background_running_;
  }
  if (TSendThread::Start(std::move(background))) return true;
  const std::lock_guard<std::mutex> hold(background_lock_);
  --background_running_;
  return false;
}

}  // namespace hv
