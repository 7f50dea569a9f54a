/*
 * Runs the delivery progress dialog on a thread of its own. The constructor starts Run, which
 * creates the dialog, sets it up, shows it and pumps its messages until the window is destroyed.
 * Other threads reach it only through the atomics: WaitUntilReady polls ready_ (set by the dialog
 * procedure on activation or focus) and ended_. SetStatus and SetPercent act only while window_ is
 * set. Close posts the private close message, whose handling destroys the window and ends the loop
 * through WM_QUIT.
 */
#include "crashreport/dialog/win32/send_progress_window.h"

#include <commctrl.h>

#include <algorithm>

#include "crashreport/callstack/own_thread_start.h"
#include "crashreport/delivery/report_delivery.h"
#include "crashreport/dialog/win32/dialog_fonts.h"
#include "crashreport/dialog/win32/dialog_resources.h"

namespace hv {

// thread_ is the last member declared, so options_ and the atomics are already initialised when
// Run starts reading them on the new thread.
TSendDialogThread::TSendDialogThread(const TCrashModuleOptions& options)
    : options_(options), thread_(StartOwnThread([this] { Run(); })) {}

TSendDialogThread::~TSendDialogThread() {
  // Close first waits until the window exists or the thread has ended, so the close message cannot
  // be lost to a window still being created; join then waits for the message loop to return.
  Close();
  if (thread_.joinable()) thread_.join();
}

INT_PTR CALLBACK TSendDialogThread::Procedure(HWND window, UINT message, WPARAM, LPARAM lparam) {
  // The this pointer passed to CreateDialogParamA arrives here and is kept in DWLP_USER for later
  // messages; anything handled before that finds null, hence the check below.
  if (message == WM_INITDIALOG) {
    ::SetWindowLongPtrA(window, DWLP_USER, lparam);
    return TRUE;
  }
  auto* owner = reinterpret_cast<TSendDialogThread*>(::GetWindowLongPtrA(window, DWLP_USER));
  switch (message) {
    case WM_ACTIVATE:
    case WM_SETFOCUS:
      if (owner != nullptr) owner->ready_ = true;
      return FALSE;
    // DestroyWindow has to run on the window's own thread, which is why other threads post this
    // message instead; WM_DESTROY then posts WM_QUIT, ending the loop in Run.
    case kCloseSendProgress: ::DestroyWindow(window); return TRUE;
    case WM_DESTROY: ::PostQuitMessage(0); return FALSE;
    default: return FALSE;
  }
}

void TSendDialogThread::Run() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&controls);
  DialogFonts fonts;
  HWND window = ::CreateDialogParamA(DialogModule(), "CL_SERVER", nullptr, &Procedure,
                                     reinterpret_cast<LPARAM>(this));
  if (window == nullptr) {
    // With no window, ended_ stops Close from waiting and makes WaitUntilReady return false at
    // once.
    ended_ = true;
    return;
  }
  ::SetWindowTextA(window, options_.Text(CrashText::kSendCaption).c_str());
  ::SendDlgItemMessageA(window, IDC_CL_SERVER_STATUS, WM_SETFONT,
                        reinterpret_cast<WPARAM>(fonts.Message()), FALSE);
  ::SendDlgItemMessageA(window, IDC_CL_SERVER_PROGRESS, PBM_SETRANGE32, 0, 100);
  if (options_.DialogFlags().Has(DialogFlag::kStayOnTop)) {
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  // Published only after the caption, font, range and z-order are set, so SetStatus and SetPercent
  // never reach a half-built window.
  window_ = window;
  ::ShowWindow(window, SW_SHOW);
  ::SetForegroundWindow(window);
  ::SetFocus(window);
  MSG message;
  // GetMessageA returns 0 on WM_QUIT and -1 on error; either ends the loop. IsDialogMessageA gives
  // the modeless dialog its keyboard handling.
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (!::IsDialogMessageA(window, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
  }
  window_ = nullptr;
  // window_ is cleared before ended_ is set.
  ended_ = true;
}

bool TSendDialogThread::WaitUntilReady(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready_ && !ended_) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::Sleep(50);
  }
  // Returns ready_ rather than true: a thread that ended before the window took the focus yields
  // false.
  return ready_;
}

void TSendDialogThread::SetStatus(int recipient, int recipients, DeliveryStep step) {
  HWND window = window_.load();
  if (window == nullptr) return;
  ::SetDlgItemTextA(window, IDC_CL_SERVER_STATUS,
                    ProgressStatusText(options_, recipient, recipients, step).c_str());
}

// The position is clamped to the 0 to 100 range set in Run, e.g. 130 becomes 100 and -5 becomes 0.
void TSendDialogThread::SetPercent(int percent) {
  HWND window = window_.load();
  if (window == nullptr) return;
  ::SendDlgItemMessageA(window, IDC_CL_SERVER_PROGRESS, PBM_SETPOS,
                        static_cast<WPARAM>(std::clamp(percent, 0, 100)), 0);
}

void TSendDialogThread::Close() {
  // The window may still be on its way: wait for it or for the thread's end.
  while (window_.load() == nullptr && !ended_) ::Sleep(10);
  HWND window = window_.load();
  if (window != nullptr) ::PostMessageA(window, kCloseSendProgress, 0, 0);
}

std::unique_ptr<DeliveryProgress> OpenSendProgressWindow(const TCrashModuleOptions& options) {
  auto window = std::make_unique<TSendDialogThread>(options);
  // Without a desktop to show it on, delivery goes on all the same.
  window->WaitUntilReady();
  return window;
}

}  // namespace hv
