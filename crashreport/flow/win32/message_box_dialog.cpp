/*
 * Provides two report outputs that offer the user no choice. One shows a message box with
 * DialogMessage under the error caption; the other writes the console form of the whole report
 * text to standard output. Each Show returns a default DialogOutcome and throws when its output
 * fails. Neither asks for reproduce steps.
 */
#include "crashreport/flow/win32/message_box_dialog.h"

#include <windows.h>

#include "base/exception.h"
#include "crashreport/report/report_text.h"

namespace hv {

namespace {}

DialogOutcome MessageBoxDialog::Show(const ReportView& view) {
  const TCrashModuleOptions& options = *view.Options;
  UINT style = MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND;
  // The box is topmost only when the dialog options ask for kStayOnTop.
  if (options.DialogFlags().Has(DialogFlag::kStayOnTop)) style |= MB_TOPMOST;
  if (MessageBoxA(nullptr, view.DialogMessage.c_str(),
                  options.Text(CrashText::kErrorCaption).c_str(), style) == 0) {
    // MessageBoxA returns 0 only when the box could not be shown.
    throw Exception("Cannot show the message box.");
  }
  return {};
}

std::string MessageBoxDialog::AskReproduceSteps(const ReportView&) {
  return {};
}

DialogOutcome ConsoleReportOutput::Show(const ReportView& view) {
  const std::string text = ConsoleReportText(*view.Options, view.Text.Whole);
  DWORD written = 0;
  // A redirected or missing standard output makes WriteFile fail and throws.
  if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                 &written, nullptr)) {
    throw Exception("Cannot write the report to the standard output.");
  }
  return {};
}

std::string ConsoleReportOutput::AskReproduceSteps(const ReportView&) {
  return {};
}

}  // namespace hv
