#pragma once
// Owners of the GDI objects and image lists the dialog windows draw with.
#include <windows.h>
#include <commctrl.h>

#include <initializer_list>
#include <string>

#include "platform/windows/scoped_handle.h"

namespace hv {

template <typename T>
struct GdiObjectTraits {
  using Type = T;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type object) noexcept { ::DeleteObject(object); }
};
struct ImageListTraits {
  using Type = HIMAGELIST;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type list) noexcept { ::ImageList_Destroy(list); }
};

using ScopedFont = win32::ScopedHandle<GdiObjectTraits<HFONT>>;
using ScopedBrush = win32::ScopedHandle<GdiObjectTraits<HBRUSH>>;
using ScopedBitmap = win32::ScopedHandle<GdiObjectTraits<HBITMAP>>;
using ScopedImageList = win32::ScopedHandle<ImageListTraits>;

// The module whose resources hold the dialog templates and bitmaps: the one
// this code is linked into.
HMODULE DialogModule();

// Selects an object into a device context for a scope.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  ~SelectedObject() { ::SelectObject(dc_, previous_); }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// Text extent of a single line in a font, prefix characters ("&") taken as
// text.
SIZE TextSize(HFONT font, const std::string& text);

// A masked image list of bitmaps from the resources; magenta is transparent.
ScopedImageList LoadImageList(int size, std::initializer_list<const char*> bitmap_names);

}  // namespace hv
