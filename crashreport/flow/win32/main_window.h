#pragma once
// The program's windows as a report sees them. Windows of the process may
// belong to a thread that cannot answer (the main thread is suspended while
// a hang is reported): nothing here waits on a window's answer for long.
#include <windows.h>

#include <string>

namespace hv {

// The first top-level window of the process, in the system's window order,
// that is visible, has no owner other than the desktop and is not a tool
// window (one that also has the application-window style counts).
HWND FindMainWindow();

// Restores a minimized main window, else makes its last active pop-up the
// foreground window. Sends no message that must be answered.
void BringMainWindowToFront();

// A window's text, asked with a short time limit; empty when it does not
// answer.
std::string WindowTextWithin(HWND window);
std::string WindowClassName(HWND window);

struct ForegroundFacts {
  std::string ClassName;
  std::string Text;
};
ForegroundFacts ReadForegroundFacts();

// The window with the keyboard focus in the thread's windows: class and
// text (a password edit's text shows as "*"s).
struct FocusedFacts {
  std::string ClassName;
  std::string Text;
};
FocusedFacts ReadFocusedFacts(DWORD thread_id);

}  // namespace hv
