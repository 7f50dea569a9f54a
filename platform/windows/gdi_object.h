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
  ScopedGdiObject(ScopedGdiObject&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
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

// A memory device context compatible with the screen.
class MemoryDC {
 public:
  MemoryDC() : dc_(::CreateCompatibleDC(nullptr)) {}
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  ~MemoryDC() {
    if (dc_) ::DeleteDC(dc_);
  }
  HDC get() const noexcept { return dc_; }

 private:
  HDC dc_;
};

}  // namespace hv::win32
