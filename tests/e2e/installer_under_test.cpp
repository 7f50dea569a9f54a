/*
 * Drives a started installer through its wizard by finding its windows and controls and reading or
 * clicking them, for end-to-end tests. The constructor waits for the wizard window, and every
 * later lookup searches under that window, so a null window makes the page steps fail their first
 * assertion. ReachProcedures chains the pieces: it presses "Suivant", picks a folder in the shown
 * list, polls Location until it matches, then waits for "Procéder". Other members read the log
 * memo, the gauges, the transfer labels and the message window, and report how the program ends.
 */
#include "tests/e2e/installer_under_test.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/ansi_string.h"

namespace hv::testing {

using namespace std::chrono_literals;

InstallerUnderTest::InstallerUnderTest(const std::string& program, const std::string& folder)
    : program_(program, "", folder) {
  window_ = WaitForTopWindow(program_.ProcessId(), kWizardTitle);
}

void InstallerUnderTest::ReachProcedures(const std::string& open_folder,
                                         const std::string& expected) {
  ASSERT_NE(window_, nullptr) << "the wizard did not show";
  Click(ShowingButton("Suivant"));
  HWND list = nullptr;
  // The list is polled because it appears only after the page change; the lambda stores the handle
  // it finds.
  ASSERT_TRUE(WaitUntil([&] { return (list = FindShownListBox()) != nullptr; }));
  auto height = static_cast<int>(::SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  // With no folder given, the second visible row is clicked once: a row height of 16 gives y = 16
  // + 8 = 24, the middle of that row.
  if (open_folder.empty()) {
    ClickAt(list, 40, height + height / 2);
  } else {
    auto item = ::SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(open_folder.c_str()));
    ASSERT_NE(item, LB_ERR) << open_folder;
    // Rows are placed from the top visible index, so item 7 with top 3 and height 16 is clicked at
    // y = 4 * 16 + 8 = 72; the row must lie in the visible part of the list.
    auto top = ::SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    ClickAt(list, 40, static_cast<int>(item - top) * height + height / 2, true);
  }
  // On timeout the failure message shows the last location read.
  ASSERT_TRUE(WaitUntil([&] { return Location() == expected; })) << Location();
  Click(ShowingButton("Suivant"));
  ASSERT_TRUE(WaitUntil([&] { return ShowingButton("Procéder") != nullptr; }));
}

HWND InstallerUnderTest::FindShownListBox() {
  for (HWND list : FindControls(window_, "ListBox"))
    if (IsShown(list) && ::SendMessageA(list, LB_GETCOUNT, 0, 0) != 4) return list;
  return nullptr;
}

std::string InstallerUnderTest::Location() {
  // The location is the text of the control that follows the static label "Installer dans :".
  return WindowText(ControlAfter(FindControl(window_, "Static", "Installer dans :")));
}

HWND InstallerUnderTest::ShowingButton(const std::string& text) {
  for (HWND button : FindControls(window_, "Button"))
    if (IsShown(button) && WindowText(button) == text) return button;
  return nullptr;
}

HWND InstallerUnderTest::WaitForMessage(const std::string& title, std::chrono::milliseconds limit) {
  HWND window = nullptr;
  WaitUntil([&] { return (window = FindTopWindow(program_.ProcessId(), title)) != nullptr; },
            limit);
  return window;
}

std::string InstallerUnderTest::MessageText(HWND message) {
  // at(0) throws when the message window has no Edit control.
  std::string text = WindowText(FindControls(message, "Edit").at(0));
  // The text loses its first two characters only when it starts with "\r\n": "\r\nDone" gives
  // "Done".
  return text.rfind("\r\n", 0) == 0 ? text.substr(2) : text;
}

bool InstallerUnderTest::EndsWithZero() {
  auto code = program_.WaitForExit(30s);
  // False both when the program has not ended within 30 s and when it ends with a non-zero code.
  return code && *code == 0;
}

bool InstallerUnderTest::StillRunning() {
  return !program_.WaitForExit(1500ms).has_value();
}

std::string InstallerUnderTest::Memo4() {
  // Returns the first shown multi-line edit, or an empty string when there is none.
  for (HWND edit : FindControls(window_, "Edit"))
    if (IsShown(edit) && (::GetWindowLongA(edit, GWL_STYLE) & ES_MULTILINE))
      return WindowText(edit);
  return "";
}

std::vector<std::string> InstallerUnderTest::Gauges() {
  std::vector<std::string> texts;
  for (HWND control : FindControls(window_, "HvWindow")) {
    std::string text = WindowText(control);
    // Only texts ending in '%' are kept, so controls with other text or no text are skipped.
    if (!text.empty() && text.back() == '%') texts.push_back(text);
  }
  return texts;
}

std::string InstallerUnderTest::DateLabel() {
  // Takes the last sibling of the first child of the "Transfer" group.
  HWND label =
      ::GetWindow(::GetWindow(FindControl(window_, "Button", "Transfer"), GW_CHILD), GW_HWNDLAST);
  return WindowText(label);
}

std::string InstallerUnderTest::Label8() {
  return WindowText(::GetWindow(FindControl(window_, "Button", "Transfer"), GW_CHILD));
}

std::vector<std::string> ModuleRoutines(const std::string& report, const std::string& module) {
  std::vector<std::string> routines;
  const std::size_t table = report.find("Call Stack Information:");
  if (table == std::string::npos) return routines;
  std::istringstream lines(report.substr(table));
  // Reading starts at the table header and stops at the first line that starts with "Modules
  // Information", or at the end of the report.
  for (std::string line; std::getline(lines, line) && line.rfind("Modules Information", 0) != 0;) {
    std::vector<std::string> cells;
    std::istringstream parts(line);
    for (std::string cell; std::getline(parts, cell, '|');) cells.push_back(Trim(cell));
    // Cells split on '|' and are trimmed, so "a|b|mod|Unit|x|Proc|y" for module "mod" gives
    // "Unit|Proc"; rows with fewer than seven cells are skipped.
    if (cells.size() >= 7 && cells[2] == module) routines.push_back(cells[3] + "|" + cells[5]);
  }
  return routines;
}

}  // namespace hv::testing
