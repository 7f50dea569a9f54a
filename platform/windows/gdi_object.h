#pragma once
// Owners of GDI objects, icons and device contexts.
#include <windows.h>

#include <utility>

namespace hv::win32 {

struct DeleteGdiObject {
  void operator()(HGDIOBJ object) const noexcept { ::DeleteObject(object); }
};
struct DestroyIconHandle {
  void operator()(HICON icon) const noexcept { ::DestroyIcon(icon); }
};

template <typename T, typename Free = DeleteGdiObject>
class ScopedGdiObject {
 public:
  ScopedGdiObject() = default;
  explicit ScopedGdiObject(T object) : object_(object) {}
  ScopedGdiObject(const ScopedGdiObject&) = delete;
  ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;
  ScopedGdiObject(ScopedGdiObject&& other) noexcept
      : object_(std::exchange(other.object_, nullptr)) {}
  ScopedGdiObject& operator=(ScopedGdiObject&& other) noexcept {
    reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  ~ScopedGdiObject() { reset(); }

  T get() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  void reset(T object = nullptr) noexcept {
    if (object_) Free{}(object_);
    object_ = object;
  }

 private:
  T object_ = nullptr;
};

using ScopedFont = ScopedGdiObject<HFONT>;
using ScopedBrush = ScopedGdiObject<HBRUSH>;
using ScopedBitmap = ScopedGdiObject<HBITMAP>;
using ScopedPen = ScopedGdiObject<HPEN>;
using ScopedIcon = ScopedGdiObject<HICON, DestroyIconHandle>;

// Selects an object into a device context for the scope.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), former_(::SelectObject(dc, object)) {}
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  ~SelectedObject() { ::SelectObject(dc_, former_); }

 private:
  HDC dc_;
  HGDIOBJ former_;
};

struct DeleteMemoryDC {
  void operator()(HDC dc) const noexcept { ::DeleteDC(dc); }
};

// A memory device context compatible with another, by default the screen's.
class MemoryDC : public ScopedGdiObject<HDC, DeleteMemoryDC> {
 public:
  explicit MemoryDC(HDC compatible_with = nullptr)
      : ScopedGdiObject(::CreateCompatibleDC(compatible_with)) {}
};

// A window's device context, released to that window: GetDC's (the client
// area; the screen's for no window) or GetWindowDC's (the frame included).
class WindowDC {
 public:
  [[nodiscard]] static WindowDC Client(HWND window) noexcept {
    return WindowDC(window, ::GetDC(window));
  }
  [[nodiscard]] static WindowDC Screen() noexcept { return Client(nullptr); }
  [[nodiscard]] static WindowDC Whole(HWND window) noexcept {
    return WindowDC(window, ::GetWindowDC(window));
  }

  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  WindowDC(WindowDC&& other) noexcept
      : window_(other.window_), dc_(std::exchange(other.dc_, nullptr)) {}
  WindowDC& operator=(WindowDC&& other) noexcept {
    if (this != &other) {
      reset();
      window_ = other.window_;
      dc_ = std::exchange(other.dc_, nullptr);
    }
    return *this;
  }
  ~WindowDC() { reset(); }

  HDC get() const noexcept { return dc_; }
  explicit operator bool() const noexcept { return dc_ != nullptr; }
  void reset() noexcept {
    if (dc_) ::ReleaseDC(window_, std::exchange(dc_, nullptr));
  }

 private:
  WindowDC(HWND window, HDC dc) noexcept : window_(window), dc_(dc) {}

  HWND window_;
  HDC dc_;
};

// BeginPaint and EndPaint around the drawing of one WM_PAINT. EndPaint is
// due even when BeginPaint gave no context.
class PaintDC {
 public:
  explicit PaintDC(HWND window) : window_(window), dc_(::BeginPaint(window, &paint_)) {}
  PaintDC(const PaintDC&) = delete;
  PaintDC& operator=(const PaintDC&) = delete;
  ~PaintDC() { ::EndPaint(window_, &paint_); }

  HDC get() const noexcept { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// What GetIconInfo tells of an icon or cursor. It hands over copies of the
// icon's bitmaps, which this owns.
class IconInfo {
 public:
  explicit IconInfo(HICON icon)
      : read_(::GetIconInfo(icon, &info_) != FALSE),
        mask_(read_ ? info_.hbmMask : nullptr),
        colour_(read_ ? info_.hbmColor : nullptr) {}

  explicit operator bool() const noexcept { return read_; }
  POINT HotSpot() const noexcept {
    return {static_cast<LONG>(info_.xHotspot), static_cast<LONG>(info_.yHotspot)};
  }

 private:
  ICONINFO info_{};
  bool read_;
  ScopedBitmap mask_;
  ScopedBitmap colour_;
};

}  // namespace hv::win32
