#pragma once
// What the error dialog and the reproduction-steps window share: the
// topmost and frame rules, the custom-painted frame, the automatic close
// after a time without user input, and keeping the window in front of the
// program's own windows.
#include <windows.h>

#include <vector>

#include "crashreport/dialog/win32/dialog_fonts.h"
#include "crashreport/options/module_options.h"
#include "platform/windows/scoped_handle.h"

namespace hv {

namespace dialog_timer {
inline constexpr UINT_PTR kPaintedCheck = 1;
inline constexpr UINT_PTR kAutoClose = 2;
inline constexpr UINT_PTR kForeground = 3;
}  // namespace dialog_timer

// StayOnTop makes the window topmost; CustomFrame keeps the small caption
// and paints it, else the tool-window style goes and the caption is normal.
void ApplyFrameRules(HWND window, const TCrashModuleOptions& options);

// Closes a window after AutoCloseSecs without a key press, mouse click,
// non-client click or tab notification, anywhere in the window's thread.
// One counts at a time: the dialog windows show one after the other.
class AutoCloseCounter {
 public:
  AutoCloseCounter() = default;
  AutoCloseCounter(const AutoCloseCounter&) = delete;
  AutoCloseCounter& operator=(const AutoCloseCounter&) = delete;
  ~AutoCloseCounter();

  // Starts the one-second timer when seconds > 0.
  void Start(HWND window, int seconds);
  // A timer tick: true when the window is to close now.
  bool Tick();
  void Reset() { elapsed_ = 0; }

 private:
  static LRESULT CALLBACK InputHook(int code, WPARAM wparam, LPARAM lparam);

  HWND window_ = nullptr;
  int seconds_ = 0;
  int elapsed_ = 0;
  win32::ScopedWindowsHook hook_;
};

// Brings the window back in front when the foreground window is another
// window of the process that already existed when it opened; windows opened
// later (a message box) may stay in front.
class ForegroundKeeper {
 public:
  void Start(HWND window);
  void Tick();

 private:
  HWND window_ = nullptr;
  std::vector<HWND> earlier_windows_;
};

// The custom frame, with CustomFrame: caption bands, borders and caption
// text. Answers a dialog's non-client paint and activation messages (the
// result in DWLP_MSGRESULT); false when it did not.
bool CustomFrameMessage(HWND window, UINT message, WPARAM wparam,
                        const TCrashModuleOptions& options, const DialogFonts& fonts,
                        const std::string& caption);
inline constexpr COLORREF kCustomFrameBackground = RGB(212, 208, 200);

}  // namespace hv
