// The installer program: the wizard and its message window, then the event
// loop until the wizard closes.
#include <exception>
#include <memory>

#include "crashreport/dialog/win32/error_dialog_output.h"
#include "crashreport/dialog/win32/send_progress_window.h"
#include "crashreport/module/win32/crash_log.h"
#include "installer/installer_formats.h"
#include "installer/messagebox.h"
#include "installer/unit1.h"
#include "ui/application.h"

int main() {
  try {
    // The formats a clinic workstation's French regional settings give; the
    // wizard puts its own over them when it is created.
    hv::ProcessFormats() = hv::FrenchRegionalFormats();
    // A failure nobody handles shows in the crash reporter's error dialog;
    // a report being sent shows in its progress window.
    if (hv::TCrashLog* crash_log = hv::TCrashLog::Active()) {
      crash_log->SetReportDialog(std::make_unique<hv::ErrorDialogOutput>());
      crash_log->SetDeliveryProgressWindow(hv::OpenSendProgressWindow);
    }
    Application.Initialize();
    Application.CreateForm<TForm1>();
    Application.CreateForm<Tmessageform>();
    Application.Run();
  } catch (...) {
    Application.HandleException(std::current_exception());
    return 1;
  }
  return 0;
}
