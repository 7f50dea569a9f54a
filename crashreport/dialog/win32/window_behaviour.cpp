/*
 * Gives the report dialogs their shared window behaviour. ApplyFrameRules runs once when a window
 * is set up. AutoCloseCounter and ForegroundKeeper each start a timer on the window, whose
 * procedure is expected to call their Tick on the matching dialog_timer ids. CustomFrameMessage is
 * called from the dialog procedure for non-client messages. The message hook finds its counter
 * through the one file-level pointer, so only the counter started last is reset by input.
 */
#include "crashreport/dialog/win32/window_behaviour.h"

#include <algorithm>

#include "crashreport/dialog/win32/dialog_gdi.h"

namespace hv {
namespace {

// The hook procedure is static and gets no context, so it reaches the counter through this; the
// destructor clears it only while it still points at that counter.
AutoCloseCounter* active_counter = nullptr;

// EnumWindows callback: keeps the top-level windows of this process, and returning TRUE lets the
// enumeration cover every window.
BOOL CALLBACK CollectProcessWindow(HWND window, LPARAM list) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process == ::GetCurrentProcessId())
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

bool IsUserInput(UINT message) {
  // Key and system-key presses, plus the press, release and double-click messages of the left,
  // right and middle buttons in client and non-client areas, count as input; mouse moves and key
  // releases do not.
  return message == WM_KEYDOWN || message == WM_SYSKEYDOWN ||
         (message >= WM_NCLBUTTONDOWN && message <= WM_NCMBUTTONDBLCLK) ||
         (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK);
}

COLORREF Scaled(COLORREF colour, double factor) {
  // Each channel is multiplied and truncated, e.g. RGB(130, 154, 194) at 0.96 becomes RGB(124,
  // 147, 186).
  return RGB(static_cast<int>(GetRValue(colour) * factor),
             static_cast<int>(GetGValue(colour) * factor),
             static_cast<int>(GetBValue(colour) * factor));
}

void PaintCustomFrame(HWND window, bool active, const DialogFonts& fonts,
                      const std::string& caption) {
  // Moved to the origin because the whole-window DC measures from the window's top-left corner.
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  ::OffsetRect(&bounds, -bounds.left, -bounds.top);
  const int frame = ::GetSystemMetrics(SM_CXFIXEDFRAME);
  const int caption_height = ::GetSystemMetrics(SM_CYSMCAPTION);
  const win32::WindowDC frame_dc = win32::WindowDC::Whole(window);
  if (!frame_dc) return;
  const HDC dc = frame_dc.get();
  // The frame around the client area, in the background colour, then the
  // borders.
  RECT client_edge = bounds;
  ::InflateRect(&client_edge, -frame, -frame);
  // client_edge covers everything inside the frame and below the caption; clipping it out lets the
  // fill reach only the frame and caption.
  client_edge.top += caption_height;
  // SaveDC and RestoreDC undo the clip rectangle, background mode and text colour set on the DC
  // here.
  const int saved = ::SaveDC(dc);
  ::ExcludeClipRect(dc, client_edge.left, client_edge.top, client_edge.right, client_edge.bottom);
  FillColour(dc, bounds, kCustomFrameBackground);
  // Caption: bands from the outside in, each 2 pixels less on top and
  // bottom, each a little darker.
  RECT band{bounds.left + frame, bounds.top + frame, bounds.right - frame,
            bounds.top + frame + caption_height};
  COLORREF colour = active ? RGB(130, 154, 194) : RGB(151, 151, 151);
  // With a caption height of 20 there are 4 bands of 20, 16, 12 and 8 pixels, each darker by the
  // factor 0.96; a height below 5 still gets one band, and the loop stops early once a band has no
  // height left.
  const int bands = std::max(1, caption_height / 5);
  for (int i = 0; i < bands && band.top < band.bottom; ++i) {
    FillColour(dc, band, colour);
    band.top += 2;
    band.bottom -= 2;
    colour = Scaled(colour, 0.96);
  }
  // A dark outer border, then one pixel inside it a lighter one.
  FrameColour(dc, bounds, active ? RGB(64, 64, 64) : RGB(48, 48, 48));
  RECT inner = bounds;
  ::InflateRect(&inner, -1, -1);
  FrameColour(dc, inner, active ? RGB(128, 128, 128) : RGB(96, 96, 96));
  // The text starts 4 pixels past the frame; when active, a dark copy one pixel to the right is
  // drawn first as a shadow.
  RECT text{bounds.left + frame + 4, bounds.top + frame, bounds.right - frame,
            bounds.top + frame + caption_height};
  ::SetBkMode(dc, TRANSPARENT);
  {
    const win32::SelectedObject font(dc, fonts.Caption());
    if (active) {
      RECT shadow = text;
      ::OffsetRect(&shadow, 1, 0);
      ::SetTextColor(dc, RGB(34, 34, 34));
      ::DrawTextA(dc, caption.c_str(), -1, &shadow,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    ::SetTextColor(dc, active ? RGB(255, 255, 255) : RGB(224, 224, 224));
    ::DrawTextA(dc, caption.c_str(), -1, &text,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  ::RestoreDC(dc, saved);
}

}  // namespace

void ApplyFrameRules(HWND window, const TCrashModuleOptions& options) {
  // Raised to topmost without activating it.
  if (options.DialogFlags().Has(DialogFlag::kStayOnTop)) {
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  if (!options.DialogFlags().Has(DialogFlag::kCustomFrame)) {
    // Without CustomFrame the tool-window style is removed, and SWP_FRAMECHANGED makes the system
    // recompute and redraw the frame with the normal caption.
    const LONG_PTR style = ::GetWindowLongPtrA(window, GWL_EXSTYLE);
    ::SetWindowLongPtrA(window, GWL_EXSTYLE, style & ~static_cast<LONG_PTR>(WS_EX_TOOLWINDOW));
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
}

AutoCloseCounter::~AutoCloseCounter() {
  if (active_counter == this) active_counter = nullptr;
}

void AutoCloseCounter::Start(HWND window, int seconds) {
  // A zero or negative time leaves the counter as it was, with no new hook or timer.
  if (seconds <= 0) return;
  window_ = window;
  seconds_ = seconds;
  elapsed_ = 0;
  active_counter = this;
  // The hook covers only the calling thread, so input is seen only for windows of that thread;
  // resetting hook_ replaces any hook set by an earlier Start.
  hook_.reset(::SetWindowsHookExA(WH_GETMESSAGE, &InputHook, nullptr, ::GetCurrentThreadId()));
  ::SetTimer(window, dialog_timer::kAutoClose, 1000, nullptr);
}

bool AutoCloseCounter::Tick() {
  // With 30 seconds, the 30th tick since the last Reset returns true, and later ticks do too
  // because elapsed_ keeps growing.
  return seconds_ > 0 && ++elapsed_ >= seconds_;
}

LRESULT CALLBACK AutoCloseCounter::InputHook(int code, WPARAM wparam, LPARAM lparam) {
  // Only messages taken off the queue count, so a message that is peeked and later removed counts
  // once.
  if (code == HC_ACTION && wparam == PM_REMOVE && active_counter != nullptr) {
    const MSG* message = reinterpret_cast<const MSG*>(lparam);
    if (IsUserInput(message->message)) active_counter->Reset();
  }
  return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

void ForegroundKeeper::Start(HWND window) {
  window_ = window;
  earlier_windows_.clear();
  ::EnumWindows(&CollectProcessWindow, reinterpret_cast<LPARAM>(&earlier_windows_));
  earlier_windows_.erase(std::remove(earlier_windows_.begin(), earlier_windows_.end(), window),
                         earlier_windows_.end());
  ::SetTimer(window, dialog_timer::kForeground, 10, nullptr);
}

void ForegroundKeeper::Tick() {
  // A topmost window already stays in front of the normal ones, so it is left alone.
  if ((::GetWindowLongPtrA(window_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0) return;
  HWND foreground = ::GetForegroundWindow();
  if (foreground == nullptr || foreground == window_) return;
  // Only one of the earlier windows is pushed back; a newer window of this process or another
  // program's window keeps the foreground.
  if (std::find(earlier_windows_.begin(), earlier_windows_.end(), foreground) !=
      earlier_windows_.end()) {
    ::SetForegroundWindow(window_);
  }
}

bool CustomFrameMessage(HWND window, UINT message, WPARAM wparam,
                        const TCrashModuleOptions& options, const DialogFonts& fonts,
                        const std::string& caption) {
  if (!options.DialogFlags().Has(DialogFlag::kCustomFrame)) return false;
  switch (message) {
    case WM_NCPAINT:
      // Handled means DWLP_MSGRESULT carries the result and true is returned, so the dialog
      // manager skips the default frame painting.
      PaintCustomFrame(window, ::GetActiveWindow() == window, fonts, caption);
      ::SetWindowLongPtrA(window, DWLP_MSGRESULT, 0);
      return true;
    case WM_NCACTIVATE:
      // wparam holds the new activation state; the result TRUE lets the activation change go
      // ahead.
      PaintCustomFrame(window, wparam != FALSE, fonts, caption);
      ::SetWindowLongPtrA(window, DWLP_MSGRESULT, TRUE);
      return true;
    default: return false;
  }
}

}  // namespace hv
