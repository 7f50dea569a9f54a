#pragma once
// The screenshot of a report: taken into memory before the dialog shows
// (the screen as the error left it), written as PNG only when the report
// will be delivered with it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hv {

struct ScreenPicture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;  // 0x00RRGGBB, rows from the top
};

// The foreground window's rectangle (activeWindowOnly) or the monitor that
// holds it, with a red frame two pixels wide around the window that had
// the keyboard focus and the mouse cursor drawn in; nothing where there is
// no screen to copy.
std::optional<ScreenPicture> TakeScreenshot(bool active_window_only);

// Reduced to 256 colours and written as PNG; false when the file could not
// be written.
[[nodiscard]] bool WriteScreenshotPng(const ScreenPicture& picture, const std::string& path);

}  // namespace hv
