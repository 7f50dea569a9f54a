#pragma once
// The report procedure: gathers the facts of one exception, builds the
// report, shows it, stores it, hands it to delivery, then applies the
// crash-loop rule and carries out a requested terminate or restart. It runs
// under the report lock, normally on the report thread. Its own failures
// never escape: a failed step is an internal warning and the report goes
// on; a failure of the procedure itself is an internal error quoting the
// stage it was in.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "crashreport/flow/crash_events.h"
#include "crashreport/flow/crash_state.h"
#include "crashreport/flow/internal_errors.h"
#include "crashreport/flow/report_plugs.h"
#include "crashreport/flow/report_system.h"
#include "crashreport/log/log_store.h"

namespace hv {

// DialogMessage: the message as the report shows it, every character below
// 32 other than CR and LF replaced by a blank.
std::string DialogMessageText(const std::string& report_message);

class TCrashReportProcedure {
 public:
  TCrashReportProcedure(CrashLogState& state, ReportSystem& system, TCrashLogEvents& events,
                        ReportDialog& dialog, ReportDelivery& delivery)
      : state_(state), system_(system), events_(events), dialog_(&dialog), delivery_(delivery) {}

  // The dispatch result: 0 when the exception was dealt with (reported,
  // filtered, or the procedure failed), 1 when a receiver cancelled the
  // report and the caller's default handling shall run.
  std::uint8_t Run(const ReportRequest& request) noexcept;

  // After each report, or after a background delivery: with RecordErrorTimes,
  // too many reports too fast ask for CrashLoopAction after this report.
  void ApplyCrashLoopRule();
  // A requested terminate or restart, unless ActionEvent 8 cancels it.
  void CarryOutAfterErrorAction();

  void Warn(TCrashLogErrorCode code, const std::string& message);

  // The report being made, stored now when the procedure will not reach its
  // store step: the thread it runs on failed (its dialog, a mail client's
  // library...), or the thread it reports for is ending. Stored once: the
  // store step then stores nothing more. Receivers are not asked: the
  // thread that runs them may be the one that failed.
  void StoreOpenReport() noexcept;
  // On the report's own thread, which failed and will not come back: the
  // open report stored, paused threads resumed, the procedure idle again.
  void Abandon() noexcept;

  // Between reports only (under the report lock).
  void SetDialog(ReportDialog& dialog) noexcept { dialog_ = &dialog; }

 private:
  std::uint8_t Stages(const ReportRequest& request);
  TCrashModuleInfo* ModuleForOptions(const ReportRequest& request, std::uint64_t address);

  CrashLogState& state_;
  ReportSystem& system_;
  TCrashLogEvents& events_;
  ReportDialog* dialog_;
  ReportDelivery& delivery_;
  // The open report: what its store step would store, from the moment its
  // text is complete until that step takes it.
  struct OpenReport {
    const TCrashModuleOptions* Options = nullptr;
    StoreRequest Store;  // its log file's name given where it is stored
  };
  void Open(const TCrashModuleOptions& options, const ReportView& view, const std::string& version);
  // The open report for the store step; none when it was stored already.
  std::optional<OpenReport> TakeOpenReport();

  std::uint64_t address_ = 0;  // of the current report, for warnings
  const TCrashExceptionRecord* record_ = nullptr;
  std::mutex open_lock_;
  std::optional<OpenReport> open_;
};

}  // namespace hv
