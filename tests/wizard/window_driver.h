#pragma once
// Drives another program's windows the way assistive tools and users do:
// finds windows by class and text, posts real clicks and keys, reads texts
// and states.
#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/wait_until.h"

namespace hv::testing {

// A program started for a test; it is ended at the end of the test if it is
// still running.
class ProgramUnderTest {
 public:
  ProgramUnderTest(const std::string& exe, const std::string& arguments, const std::string& folder);
  ProgramUnderTest(const ProgramUnderTest&) = delete;
  ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;
  ~ProgramUnderTest();

  DWORD ProcessId() const { return process_.dwProcessId; }
  // The exit code, or nothing while it still runs after the wait.
  std::optional<DWORD> WaitForExit(std::chrono::milliseconds wait);
  // Standard output (and error) written until now, from the start.
  std::string Output();

 private:
  PROCESS_INFORMATION process_{};
  HANDLE output_read_ = nullptr;
  std::string output_;
};

// The folder of the running test program, where install.exe lies too.
std::string ProgramFolder();

// A visible top-level window of the process with this exact title.
HWND FindTopWindow(DWORD process_id, const std::string& title);
HWND WaitForTopWindow(DWORD process_id, const std::string& title);

// The first descendant of parent of the class (ignoring case) whose text is
// text, visible or not; null when none.
HWND FindControl(HWND parent, const std::string& class_name, const std::string& text);
// All descendants of the class, in window order.
std::vector<HWND> FindControls(HWND parent, const std::string& class_name);
// The control that comes right after a label in window order (the control the
// label names).
HWND ControlAfter(HWND label);

std::string WindowText(HWND window);
bool IsShown(HWND window);
bool IsEnabledWindow(HWND window);
bool IsChecked(HWND check_box);
RECT ScreenRect(HWND window);
// The window with the keyboard focus in the thread that owns window.
HWND FocusOf(HWND window);
// The colour on screen at the middle of a window's client area.
COLORREF ScreenColorAt(HWND window, int x, int y);

// Real input messages, posted so that a modal window they open cannot block
// the test.
void Click(HWND button);
void PressKey(HWND window, WORD key);
void ClickAt(HWND window, int x, int y, bool double_click = false);

}  // namespace hv::testing
