// Clicks a button of a visible window, for the screenshot script:
//   click_button "WINDOW TITLE" "BUTTON CAPTION"
// Exits 1 when no showing button of that caption appears within a minute.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/wizard/window_driver.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: click_button TITLE CAPTION\n");
    return 2;
  }
  // The window may show before its buttons do, and a loaded machine starts
  // it late: wait for the button itself.
  HWND button = nullptr;
  const auto find_button = [&] {
    const HWND window = ::FindWindowA(nullptr, argv[1]);
    if (!window) return false;
    for (HWND candidate : hv::testing::FindControls(window, "Button")) {
      if (hv::testing::IsShown(candidate) && hv::testing::WindowText(candidate) == argv[2]) {
        button = candidate;
        return true;
      }
    }
    return false;
  };
  if (!hv::testing::WaitUntil(find_button)) return 1;
  hv::testing::Click(button);
  return 0;
}
