#pragma once
// Report delivery as the report procedure's plug: the screenshot taken
// before the dialog, its file written once the user agreed to send, then
// the delivery itself, on the report thread or, with SendInBackground, on
// a thread of its own that holds the report lock while it sends. The
// report flow's receivers hear the delivery's events and its failures are
// the report's internal warnings.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "crashreport/delivery/screenshot.h"
#include "crashreport/delivery/system_delivery_platform.h"
#include "crashreport/flow/crash_events.h"
#include "crashreport/flow/report_plugs.h"
#include "crashreport/flow/report_system.h"

namespace hv {

// Runs its argument while holding the report lock.
using ReportLockRunner = std::function<void(const std::function<void()>&)>;
// The ways of sending of one delivery, with the progress window given.
using DeliveryPlatformMaker =
    std::function<std::unique_ptr<DeliveryPlatform>(ProgressWindowOpener)>;

class DeliveryOutput final : public ReportDelivery {
 public:
  DeliveryOutput(ReportSystem& system, TCrashLogEvents& events, ReportLockRunner under_report_lock,
                 DeliveryPlatformMaker make_platform = MakeSystemDeliveryPlatform);

  // The error dialog's progress window, for programs that link the dialog;
  // none by default. Between reports only (under the report lock).
  void SetProgressWindow(ProgressWindowOpener open_progress) {
    open_progress_ = std::move(open_progress);
  }

  // Waits until the deliveries running in the background are over, at most
  // `limit`; true when none runs. The module's end must not pull the report
  // lock and the receivers from under them.
  bool WaitForBackgroundDeliveries(std::chrono::milliseconds limit);

  bool WillDeliver(const ReportView& view, const DialogOutcome& outcome) override;
  void TakeScreenshot(const ReportView& view) override;
  void PrepareAttachments(const ReportView& view, const DialogOutcome& outcome) override;
  bool Deliver(const DeliveryJob& job) override;

 private:
  // The progress window when ShowSendProgress asks for it in a windowed
  // program.
  ProgressWindowOpener ProgressFor(const ReportView& view) const;
  bool DeliverInBackground(const DeliveryJob& job, const DeliveryReport& report);

  ReportSystem& system_;
  TCrashLogEvents& events_;
  ReportLockRunner under_report_lock_;
  DeliveryPlatformMaker make_platform_;
  ProgressWindowOpener open_progress_;
  std::optional<ScreenPicture> screenshot_;  // of the current report

  std::mutex background_lock_;
  std::condition_variable background_over_;
  int background_running_ = 0;
};

}  // namespace hv
