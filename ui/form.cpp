/*
 * Top-level windows that own their controls and timers, run modal loops, and give plain windows
 * the dialog behaviour of Enter, Esc and focus memory. ShowModal disables the thread's other
 * windows and pumps Application.HandleMessage until modal_result_ leaves mrNone and DoClose
 * agrees. WndProc takes the dialog manager's IDOK and IDCANCEL, timers and activation before
 * passing the rest to TControl.
 */
#include "ui/form.h"

#include "ui/application.h"
#include "ui/button.h"
#include "ui/timer.h"

namespace {

// Windows a modal form disables while it runs, enabled again afterwards.
class DisabledThreadWindows {
 public:
  // Collects only visible, enabled windows other than the form, so the destructor re-enables just
  // those it disabled.
  explicit DisabledThreadWindows(HWND except) : except_(except) {
    ::EnumThreadWindows(::GetCurrentThreadId(), &DisabledThreadWindows::Collect,
                        reinterpret_cast<LPARAM>(this));
    for (HWND window : windows_) ::EnableWindow(window, FALSE);
  }
  DisabledThreadWindows(const DisabledThreadWindows&) = delete;
  DisabledThreadWindows& operator=(const DisabledThreadWindows&) = delete;
  ~DisabledThreadWindows() {
    // A window destroyed during the modal loop is skipped.
    for (HWND window : windows_)
      if (::IsWindow(window)) ::EnableWindow(window, TRUE);
  }

 private:
  static BOOL CALLBACK Collect(HWND window, LPARAM self_param) {
    auto* self = reinterpret_cast<DisabledThreadWindows*>(self_param);
    if (window != self->except_ && ::IsWindowVisible(window) && ::IsWindowEnabled(window))
      self->windows_.push_back(window);
    return TRUE;
  }

  HWND except_;
  std::vector<HWND> windows_;
};

}  // namespace

TForm::TForm(std::string name, const std::string& caption, TBounds bounds, TFormStyle style)
    : TControl(nullptr, std::move(name)) {
  // Once a main form exists, each new form is owned by it and so stays above it; without one the
  // form has no owner.
  HWND owner = Application.MainForm() ? Application.MainForm()->Handle() : nullptr;
  CreateWindowHandle({nullptr, style.style, style.ex_style, caption, bounds, owner});
  Application.AddForm(this);
}

TForm::~TForm() {
  Application.RemoveForm(this);
  // Controls go before the window, newest first, so children die before
  // their parents and each object still sees its own window.
  while (!components_.empty()) components_.pop_back();
}

void TForm::Show() {
  // OnShow runs only when the form goes from hidden to shown, but it is brought to the front every
  // time.
  if (!Visible()) {
    if (OnShow) OnShow();
    ::ShowWindow(Handle(), SW_SHOWNORMAL);
  }
  ::SetForegroundWindow(Handle());
}

void TForm::Hide() {
  ::ShowWindow(Handle(), SW_HIDE);
}

int TForm::ShowModal() {
  modal_result_ = mrNone;
  HWND former_active = ::GetActiveWindow();
  {
    DisabledThreadWindows disabled(Handle());
    modal_ = true;
    Show();
    // Termination ends the loop with mrCancel without asking DoClose; any other result that
    // DoClose refuses is reset to mrNone and the loop goes on.
    do {
      Application.HandleMessage();
      if (Application.Terminated()) {
        modal_result_ = mrCancel;
      } else if (modal_result_ != mrNone && !DoClose()) {
        modal_result_ = mrNone;
      }
    } while (modal_result_ == mrNone);
    modal_ = false;
  }
  // Hidden after the others are enabled again, so activation returns to them.
  Hide();
  // Activation returns to the window that was active before, if it still exists.
  if (former_active && ::IsWindow(former_active)) ::SetActiveWindow(former_active);
  return modal_result_;
}

bool TForm::DoClose() {
  // Without a handler, or unless it chooses caNone, closing is accepted.
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) OnClose(action);
  return action != TCloseAction::caNone;
}

void TForm::Close() {
  // A modal form only records mrCancel; the modal loop then asks DoClose and hides the form
  // itself.
  if (modal_) {
    modal_result_ = mrCancel;
    return;
  }
  if (!DoClose()) return;
  // Closing the main form ends the application; other forms are hidden, not destroyed.
  if (Application.MainForm() == this) {
    Application.Terminate();
  } else {
    Hide();
  }
}

void TForm::SetClientSize(int width, int height) {
  // AdjustWindowRectEx grows the wanted client rectangle by the frame and caption of the current
  // styles, without a menu, to give the outer size.
  RECT r{0, 0, width, height};
  ::AdjustWindowRectEx(&r, static_cast<DWORD>(::GetWindowLongPtrA(Handle(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrA(Handle(), GWL_EXSTYLE)));
  ::SetWindowPos(Handle(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int TForm::ClientWidth() const {
  RECT r;
  ::GetClientRect(Handle(), &r);
  // A client rectangle always starts at 0, 0, so right is the width.
  return r.right;
}

int TForm::ClientHeight() const {
  RECT r;
  ::GetClientRect(Handle(), &r);
  return r.bottom;
}

void TForm::CenterOnScreen() {
  RECT work;
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  TBounds b = Bounds();
  b.left = work.left + (work.right - work.left - b.width) / 2;
  b.top = work.top + (work.bottom - work.top - b.height) / 2;
  SetBounds(b);
}

void TForm::SetIcon(HICON big, HICON small_icon) {
  ::SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  ::SendMessageA(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
}

void TForm::SetActiveControl(TControl* control) {
  // Remembered for the next activation; the focus moves now only if this form is the active
  // window.
  last_focus_ = control->Handle();
  if (::GetActiveWindow() == Handle()) control->SetFocus();
}

void TForm::DialogKey(WORD key) {
  // Enter on an enabled focused button clicks that button instead of the default one.
  if (key == IDOK) {
    if (auto* focused = dynamic_cast<TButton*>(FromHandle(::GetFocus()));
        focused && focused->Enabled()) {
      focused->Click();
      return;
    }
  }
  // Otherwise the first showing, enabled button in ownership order that is marked Cancel for Esc,
  // or Default for Enter, is clicked; with none the key does nothing.
  for (auto& component : components_) {
    auto* button = dynamic_cast<TButton*>(component.get());
    if (!button || !button->Showing() || !button->Enabled()) continue;
    if ((key == IDCANCEL && button->Cancel()) || (key == IDOK && button->Default())) {
      button->Click();
      return;
    }
  }
}

UINT_PTR TForm::AttachTimer(TTimer* timer) {
  // Identifiers count up from next_timer_id_; WM_TIMER finds the timer by the same value in
  // timers_.
  UINT_PTR id = next_timer_id_++;
  timers_[id] = timer;
  return id;
}

void TForm::DetachTimer(UINT_PTR id) {
  ::KillTimer(Handle(), id);
  timers_.erase(id);
}

void TForm::FocusFirstControl() {
  // The first tab stop among the form's controls.
  HWND first = ::GetNextDlgTabItem(Handle(), nullptr, FALSE);
  if (first) ::SetFocus(first);
}

LRESULT TForm::WndProc(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // From the dialog manager: Enter and Esc come as IDOK and IDCANCEL
      // without a control of that identifier.
      if ((LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) &&
          !FromHandle(reinterpret_cast<HWND>(lparam))) {
        DialogKey(LOWORD(wparam));
        return 0;
      }
      break;
    // The window is not destroyed by the close box: Close decides between closing, hiding and
    // terminating.
    case WM_CLOSE: Close(); return 0;
    case WM_TIMER:
      if (auto found = timers_.find(wparam); found != timers_.end()) {
        found->second->Fire();
        return 0;
      }
      break;
    case WM_ACTIVATE:
      // A plain window does not keep its focused control across activation
      // as a dialog does; the form does it itself.
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        // Remembers the focused control only if it lies inside this form.
        if (focus && ::IsChild(Handle(), focus)) last_focus_ = focus;
      } else if (!HIWORD(wparam)) {
        if (last_focus_ && ::IsWindow(last_focus_) && ::IsWindowVisible(last_focus_) &&
            ::IsWindowEnabled(last_focus_))
          ::SetFocus(last_focus_);
        else
          FocusFirstControl();
        // Returning 0 keeps the default handling, which would set the focus to the form itself,
        // from overriding the restored control.
        return 0;
      }
      break;
    default: break;
  }
  return TControl::WndProc(message, wparam, lparam);
}
