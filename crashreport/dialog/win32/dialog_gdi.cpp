/*
 * Small drawing helpers the dialog windows share. Each measurement selects the font into a screen
 * device context for that call only, so it works before any dialog window exists. The fill and
 * frame helpers create and release a brush on every call, and image lists load their bitmaps from
 * the module DialogModule returns.
 */
#include "crashreport/dialog/win32/dialog_gdi.h"

#include <algorithm>
#include <string>

namespace hv {

HMODULE DialogModule() {
  // Asks for the module that holds this function's own address without taking a reference, so
  // nothing has to free it.
  HMODULE module = nullptr;
  ::GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&DialogModule), &module);
  return module;
}

SIZE TextSize(HFONT font, const std::string& text) {
  const win32::WindowDC screen = win32::WindowDC::Screen();
  const win32::SelectedObject selected(screen.get(), font);
  SIZE size{};
  ::GetTextExtentPoint32A(screen.get(), text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

int WrappedTextHeight(HFONT font, const std::string& text, int width) {
  const win32::WindowDC screen = win32::WindowDC::Screen();
  const win32::SelectedObject selected(screen.get(), font);
  // A width of zero or less is measured as 1 pixel wide.
  RECT bounds{0, 0, std::max(width, 1), 0};
  ::DrawTextA(screen.get(), text.c_str(), static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  return bounds.bottom - bounds.top;
}

void FillColour(HDC dc, const RECT& rect, COLORREF colour) {
  win32::ScopedBrush brush(::CreateSolidBrush(colour));
  ::FillRect(dc, &rect, brush.get());
}

void FrameColour(HDC dc, const RECT& rect, COLORREF colour) {
  win32::ScopedBrush brush(::CreateSolidBrush(colour));
  ::FrameRect(dc, &rect, brush.get());
}

win32::ScopedImageList LoadImageList(int size, std::initializer_list<const char*> bitmap_names) {
  win32::ScopedImageList list(::ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK,
                                                 static_cast<int>(bitmap_names.size()), 0));
  if (!list) return list;
  for (const char* name : bitmap_names) {
    win32::ScopedBitmap bitmap(static_cast<HBITMAP>(
        ::LoadImageA(DialogModule(), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    // A bitmap that fails to load is skipped, so the images after it take lower indices.
    if (bitmap) ::ImageList_AddMasked(list.get(), bitmap.get(), RGB(255, 0, 255));
  }
  return list;
}

}  // namespace hv
