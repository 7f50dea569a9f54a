/*
 * Finds and reads the process's windows for a report without waiting long on any of them.
 * FindMainWindow enumerates the top-level windows and keeps the first one FirstMainWindow accepts.
 * The text readers use a timed message, so a hung or suspended window thread yields empty text
 * instead of blocking the report. The focused window's facts come from the given thread's GUI
 * information, with its text passed through FocusedWindowText.
 */
#include "crashreport/flow/win32/main_window.h"

#include <algorithm>

#include "crashreport/flow/report_request.h"

namespace hv {
namespace {

// Long enough for a window that is merely busy, short enough not to hold a
// report up when the window's thread is stopped.
constexpr UINT kTextTimeoutMs = 250;
constexpr std::size_t kMaxWindowText = 4096;

// Returning FALSE stops EnumWindows at the first accepted window, and TRUE skips to the next, so
// the order of windows decides which one is found.
BOOL CALLBACK FirstMainWindow(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  const HWND owner = GetWindow(window, GW_OWNER);
  if (owner != nullptr && owner != GetDesktopWindow()) return TRUE;
  const auto style = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
  // A tool window is skipped unless it also carries the application-window style.
  if ((style & WS_EX_TOOLWINDOW) != 0 && (style & WS_EX_APPWINDOW) == 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

}  // namespace

HWND FindMainWindow() {
  HWND found = nullptr;
  EnumWindows(FirstMainWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

void BringMainWindowToFront() {
  const HWND main = FindMainWindow();
  if (main == nullptr) return;
  if (IsIconic(main)) {
    // Posted, not sent, so a main thread that cannot answer does not hold the report up.
    PostMessageA(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    ShowWindowAsync(main, SW_SHOW);
    SetForegroundWindow(main);
    return;
  }
  const HWND popup = GetLastActivePopup(main);
  // Foreground is changed only when the pop-up is not already the foreground window.
  if (popup != nullptr && GetForegroundWindow() != popup) SetForegroundWindow(popup);
}

std::string WindowTextWithin(HWND window) {
  if (window == nullptr) return {};
  // The buffer is 4096 bytes; a failed or timed-out message returns empty text.
  std::string text(kMaxWindowText, '\0');
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG | SMTO_BLOCK, kTextTimeoutMs, &length)) {
    return {};
  }
  // The length is clamped to 4095 so it never exceeds the buffer minus the terminator WM_GETTEXT
  // writes.
  text.resize(std::min<std::size_t>(length, kMaxWindowText - 1));
  return text;
}

std::string WindowClassName(HWND window) {
  char name[256] = {};
  const int length = window != nullptr ? GetClassNameA(window, name, sizeof name) : 0;
  // A null window or a failed GetClassNameA gives an empty name.
  return std::string(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

ForegroundFacts ReadForegroundFacts() {
  const HWND window = GetForegroundWindow();
  return {WindowClassName(window), WindowTextWithin(window)};
}

FocusedFacts ReadFocusedFacts(DWORD thread_id) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // No GUI information for the thread, or no focused window, gives empty facts.
  if (!GetGUIThreadInfo(thread_id, &info) || info.hwndFocus == nullptr) return {};
  const std::string class_name = WindowClassName(info.hwndFocus);
  const bool password = (GetWindowLongA(info.hwndFocus, GWL_STYLE) & ES_PASSWORD) != 0;
  return {class_name, FocusedWindowText(class_name, WindowTextWithin(info.hwndFocus), password)};
}

}  // namespace hv
