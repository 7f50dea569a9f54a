/*
 * Captures the screen for a report as 32-bit pixels in rows from the top. Either the foreground
 * window's rectangle or a whole monitor is copied into a DIB section. A red frame around the
 * focused control and the mouse cursor are then drawn onto the copy, and the pixels are taken out
 * with their top byte cleared.
 */
#include "crashreport/delivery/screenshot.h"

#include <windows.h>

#include "platform/windows/gdi_object.h"

namespace hv {
namespace {

// Pixels of the red focus frame, drawn inward one ring at a time.
constexpr int kFrameWidth = 2;

RECT CaptureRectangle(HWND foreground, bool active_window_only) {
  RECT rect{};
  // A window rectangle is used only when asked for and readable; otherwise the window's monitor,
  // and without one the primary screen's size from the origin.
  if (foreground != nullptr && active_window_only && GetWindowRect(foreground, &rect)) return rect;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  const HMONITOR handle = MonitorFromWindow(foreground, MONITOR_DEFAULTTOPRIMARY);
  if (handle != nullptr && GetMonitorInfoA(handle, &monitor)) return monitor.rcMonitor;
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

HWND FocusedWindow(HWND foreground) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const DWORD thread = foreground != nullptr ? GetWindowThreadProcessId(foreground, nullptr) : 0;
  if (thread != 0 && GetGUIThreadInfo(thread, &info) && info.hwndFocus != nullptr)
    return info.hwndFocus;
  return foreground;
}

void DrawFocusFrame(HDC dc, HWND focused, const RECT& capture) {
  RECT rect{};
  if (focused == nullptr || !GetWindowRect(focused, &rect)) return;
  // Screen coordinates moved into the bitmap's, whose origin is the capture's top-left corner.
  OffsetRect(&rect, -capture.left, -capture.top);
  const win32::ScopedBrush red(CreateSolidBrush(RGB(255, 0, 0)));
  if (!red) return;
  for (int i = 0; i < kFrameWidth; ++i) {
    FrameRect(dc, &rect, red.get());
    InflateRect(&rect, -1, -1);
  }
}

void DrawCursor(HDC dc, const RECT& capture) {
  CURSORINFO cursor{};
  cursor.cbSize = sizeof cursor;
  if (!GetCursorInfo(&cursor) || (cursor.flags & CURSOR_SHOWING) == 0 || cursor.hCursor == nullptr)
    return;
  const win32::IconInfo icon(cursor.hCursor);
  if (!icon) return;
  const POINT hot_spot = icon.HotSpot();
  // The hot spot is subtracted so the pointing pixel lands where the cursor points: a cursor at
  // screen x 500 with a hot spot at 10, in a capture starting at 100, is drawn from x 390.
  DrawIconEx(dc, cursor.ptScreenPos.x - capture.left - hot_spot.x,
             cursor.ptScreenPos.y - capture.top - hot_spot.y, cursor.hCursor, 0, 0, 0, nullptr,
             DI_NORMAL | DI_DEFAULTSIZE);
}

}  // namespace

std::optional<ScreenPicture> TakeScreenshot(bool active_window_only) {
  const HWND foreground = GetForegroundWindow();
  const RECT capture = CaptureRectangle(foreground, active_window_only);
  const int width = capture.right - capture.left;
  const int height = capture.bottom - capture.top;
  if (width <= 0 || height <= 0) return std::nullopt;

  const win32::WindowDC screen = win32::WindowDC::Screen();
  if (!screen) return std::nullopt;
  const win32::MemoryDC memory(screen.get());
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const win32::ScopedBitmap bitmap(
      memory ? CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr);
  if (!bitmap || bits == nullptr) return std::nullopt;
  const win32::SelectedObject selected(memory.get(), bitmap.get());
  if (!BitBlt(memory.get(), 0, 0, width, height, screen.get(), capture.left, capture.top,
              SRCCOPY | CAPTUREBLT)) {
    return std::nullopt;
  }
  DrawFocusFrame(memory.get(), FocusedWindow(foreground), capture);
  DrawCursor(memory.get(), capture);
  // GDI drawing must be finished before the section's bits are read directly.
  GdiFlush();
  ScreenPicture taken;
  taken.Width = width;
  taken.Height = height;
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  // 32-bit captures carry no alpha (0 under Wine): only the colour counts.
  taken.Pixels.assign(pixels,
                      pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::uint32_t& pixel : taken.Pixels) pixel &= 0x00FFFFFF;
  return taken;
}

}  // namespace hv
