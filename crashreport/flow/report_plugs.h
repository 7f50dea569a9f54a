#pragma once
// Where the error dialog and report delivery plug into the report
// procedure. Both live in sub-systems of their own: the dialog shows the
// report and says what the user chose, delivery sends it. Until the
// dialog is plugged in, the report shows in a plain message box.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/date_time.h"
#include "crashreport/callstack/debug_info.h"
#include "crashreport/callstack/modules_list.h"
#include "crashreport/flow/crash_events.h"
#include "crashreport/report/report_text.h"

namespace hv {

// One report as the dialog and delivery see it.
struct ReportView {
  const TCrashModuleOptionsEx* Options = nullptr;  // the current options
  const TCrashExceptionRecord* Record = nullptr;
  std::string DialogMessage;  // the message as the report shows it
  ReportText Text;
  std::string OtherText;  // the custom data (Other section), when any
  const TCrashStackList* CallStack = nullptr;
  const TCrashThreadSummaries* Threads = nullptr;
  const TCrashModulesList* Modules = nullptr;
  int ErrorCount = 0;      // reports made in this run, this one included
  bool Duplicate = false;  // the log already holds this error
  std::string LogFileName;
  DateTime ReportTime;   // local time the report started
  std::string DateText;  // that time as the report writes it
  bool Windowed = true;  // a program of the windows subsystem
  // With SendWholeLog, the whole log once the report is stored in it.
  std::optional<std::string> WholeLog;
  // Raises ActionEvent 8 before a terminate or restart the user chose;
  // false when a receiver cancelled it (the dialog then shows again).
  std::function<bool()> ConfirmAfterErrorAction;
};

// What the user chose in the dialog.
struct DialogOutcome {
  // The report was on screen, and its boxes say what the user chose. A
  // report that never showed (a receiver cancelled it, or the dialog could
  // not be shown: a service's or a hidden desktop) is delivered as the
  // options say without a dialog.
  bool Shown = false;
  bool Send = false;                 // the send box was ticked
  bool AttachScreenshot = false;     // the screenshot box was ticked
  bool CopyToClipboard = false;      // the copy box was ticked
  bool AfterErrorRequested = false;  // terminate/restart was chosen
};

class ReportDialog {
 public:
  virtual ~ReportDialog() = default;
  // How a failure to show is told in the warning: "GUI", or "Console" for
  // a console program's report on its standard output.
  virtual const char* OutputName() const { return "GUI"; }
  // Shows the report and returns when the user closed it. A failure is the
  // caller's internal warning ceShowError.
  virtual DialogOutcome Show(const ReportView& view) = 0;
  // The steps that led to the error, as typed (AskReproduceSteps); empty
  // when not asked.
  virtual std::string AskReproduceSteps(const ReportView& view) = 0;
};

// What delivery needs besides the report: the user's choice and the steps
// that follow a report, which a background delivery carries out itself
// once it is done.
struct DeliveryJob {
  const ReportView* View = nullptr;
  DialogOutcome Outcome;
  std::function<void()> ApplyCrashLoopRule;
  std::function<void()> CarryOutAfterErrorAction;
};

class ReportDelivery {
 public:
  virtual ~ReportDelivery() = default;
  // Whether the report will be sent (delivery configured, not a duplicate,
  // the user agreed where the dialog asks).
  virtual bool WillDeliver(const ReportView& view, const DialogOutcome& outcome) = 0;
  // The screenshot, taken before the dialog shows (stage 706).
  virtual void TakeScreenshot(const ReportView& view) = 0;
  // Writes the screenshot file when the report will be sent; frees the
  // screenshot in every case.
  virtual void PrepareAttachments(const ReportView& view, const DialogOutcome& outcome) = 0;
  // Sends the report (stage 16). True when delivery goes on in the
  // background: it then applies the crash-loop rule and carries out the
  // after-error action itself, under the report lock.
  virtual bool Deliver(const DeliveryJob& job) = 0;
};

}  // namespace hv
