/*
 * Runs the error dialog from start to end. It registers the common-control classes, keeps the
 * rich-edit library loaded while any dialog window lives, and builds a fresh window for each
 * round.
 */
#include "crashreport/dialog/win32/error_dialog.h"

#include <windows.h>

#include <commctrl.h>

#include "crashreport/dialog/win32/error_dialog_window.h"
#include "platform/windows/scoped_handle.h"

namespace hv {
namespace {

bool IsNtPlatform() {
  return (::GetVersion() & 0x80000000u) == 0;
}

void InitDialogControls() {
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&controls);
}

}  // namespace

ErrorDialogChoice ShowErrorDialog(const ErrorDialogRequest& request) {
  InitDialogControls();
  win32::ScopedModule rich_edit(::LoadLibraryA("RICHED32.DLL"));
  HWND foreground = ::GetForegroundWindow();
  ::MessageBeep(MB_ICONHAND);

  ErrorDialogChoice choice;
  bool ever_painted = false;
  // A round repeats only when terminate was pressed, a confirm callback exists, and that callback
  // refuses. Painted is kept across rounds, so one round that reached the screen is enough.
  while (true) {
    ErrorDialogWindow window(request);
    choice = window.Run();
    ever_painted = ever_painted || choice.Painted;
    if (!choice.Painted && IsNtPlatform()) {
      // No interactive desktop: a box the system shows even there.
      ::MessageBoxA(nullptr, request.DialogMessage.c_str(),
                    request.Options->Text(CrashText::kErrorCaption).c_str(),
                    MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST | MB_SERVICE_NOTIFICATION);
    }
    if (!choice.AfterErrorRequested || !request.ConfirmAfterErrorAction ||
        request.ConfirmAfterErrorAction()) {
      break;
    }
  }
  if (!ever_painted && request.ShowWarning)
    request.ShowWarning("Cannot show the DialogBox window.");
  choice.Painted = ever_painted;
  rich_edit.reset();
  // Focus goes back to the window that was in front before the dialog, if that window still
  // exists.
  if (foreground != nullptr && ::IsWindow(foreground)) ::SetForegroundWindow(foreground);
  return choice;
}

}  // namespace hv
