#pragma once
// The installer started for a test and driven through its windows as a user
// would: the wizard's pages, its buttons, the installation page's log and
// gauges, the message window and the crash reporter's error dialog.
#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "crashreport/dialog/win32/dialog_resources.h"
#include "tests/wizard/window_driver.h"

namespace hv::testing {

inline constexpr char kWizardTitle[] = "Quorvane - Installation";
inline constexpr char kInformation[] = "Quorvane  Information!";
inline constexpr char kAttention[] = "Quorvane  Attention!";
inline constexpr char kReportCaption[] = "Error.";

class InstallerUnderTest {
 public:
  // Starts `program` with `folder` as its working folder and waits for the
  // wizard; window() is null when it did not show.
  InstallerUnderTest(const std::string& program, const std::string& folder);

  ProgramUnderTest& program() { return program_; }
  HWND window() const { return window_; }

  // Takes the location from the folder list and stops on page 2: a single
  // click gives the working folder + "\Helvin", a double click on a
  // sub-folder opens it. `expected` is the location that must show.
  void ReachProcedures(const std::string& open_folder, const std::string& expected);
  HWND ShowingButton(const std::string& text);
  std::string Location();

  // The message window once it shows, and its text without the blank line
  // the routine puts first.
  HWND WaitForMessage(const std::string& title,
                      std::chrono::milliseconds limit = std::chrono::seconds(60));
  static std::string MessageText(HWND message);
  static void Dismiss(HWND message) { ::PostMessageA(message, WM_CLOSE, 0, 0); }
  bool EndsWithZero();
  // That a program does not end can only be seen within a bound: a program
  // that is going to end does so at once once its message is closed.
  bool StillRunning();

  std::string Memo4();
  // p1 and p2 show their percentage as their text, in window order.
  std::vector<std::string> Gauges();
  // dh: the label after p2 in the group "Transfer".
  std::string DateLabel();
  std::string Label8();

 private:
  HWND FindShownListBox();

  ProgramUnderTest program_;
  HWND window_ = nullptr;
};

// The rows of the call-stack table of a stored report that name a routine
// of `module`: "unit|routine".
std::vector<std::string> ModuleRoutines(const std::string& report, const std::string& module);

}  // namespace hv::testing
