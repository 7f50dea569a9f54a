// Clicks a button of a visible window, for the screenshot script:
//   click_button "WINDOW TITLE" "BUTTON CAPTION"
// Exits 1 when the window or a showing button of that caption is missing.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/wizard/window_driver.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: click_button TITLE CAPTION\n");
    return 2;
  }
  HWND window = nullptr;
  hv::testing::WaitUntil([&] { return (window = ::FindWindowA(nullptr, argv[1])) != nullptr; });
  if (!window) return 1;
  for (HWND button : hv::testing::FindControls(window, "Button")) {
    if (hv::testing::IsShown(button) && hv::testing::WindowText(button) == argv[2]) {
      hv::testing::Click(button);
      return 0;
    }
  }
  return 1;
}
