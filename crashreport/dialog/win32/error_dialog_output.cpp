/*
 * Adapts the report procedure's view to the dialog. Show copies the view's fields into a request,
 * runs the dialog and turns the choice into an outcome. The reproduction-steps question goes
 * straight to its own window.
 */
#include "crashreport/dialog/win32/error_dialog_output.h"

#include "base/exception.h"
#include "crashreport/dialog/win32/error_dialog.h"

namespace hv {

DialogOutcome ErrorDialogOutput::Show(const ReportView& view) {
  ErrorDialogRequest request;
  request.Options = view.Options;
  request.DialogMessage = view.DialogMessage;
  request.Text = view.Text;
  request.OtherText = view.OtherText;
  request.CallStack = view.CallStack;
  request.Threads = view.Threads;
  request.Modules = view.Modules;
  request.ErrorCount = view.ErrorCount;
  request.Duplicate = view.Duplicate;
  request.ConfirmAfterErrorAction = view.ConfirmAfterErrorAction;
  const ErrorDialogChoice choice = ShowErrorDialog(request);
  // The procedure tells a failure to show as its own warning (ceShowError).
  if (!choice.Painted) throw Exception("Cannot show the DialogBox window.");
  // Reached only once the dialog was painted; the outcome carries the three boxes and whether
  // terminate was pressed.
  DialogOutcome outcome;
  outcome.Send = choice.Send;
  outcome.AttachScreenshot = choice.AttachScreenshot;
  outcome.CopyToClipboard = choice.CopyToClipboard;
  outcome.AfterErrorRequested = choice.AfterErrorRequested;
  return outcome;
}

std::string ErrorDialogOutput::AskReproduceSteps(const ReportView& view) {
  return AskReproductionSteps(*view.Options);
}

}  // namespace hv
