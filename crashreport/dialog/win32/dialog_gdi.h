#pragma once
// What the dialog windows draw with: their module's resources, text extents,
// coloured rectangles and image lists of resource bitmaps.
#include <windows.h>

#include <commctrl.h>

#include <initializer_list>
#include <string>

#include "platform/windows/gdi_object.h"
#include "platform/windows/image_list.h"

namespace hv {

// The module whose resources hold the dialog templates and bitmaps: the one
// this code is linked into.
HMODULE DialogModule();

// Text extent of a single line in a font, prefix characters ("&") taken as
// text.
SIZE TextSize(HFONT font, const std::string& text);
// Height of a text wrapped at a width in a font, as a static text control
// without prefix characters draws it (DT_WORDBREAK, tabs expanded).
int WrappedTextHeight(HFONT font, const std::string& text, int width);

// A rectangle filled, or framed one pixel wide, in a colour.
void FillColour(HDC dc, const RECT& rect, COLORREF colour);
void FrameColour(HDC dc, const RECT& rect, COLORREF colour);

// A masked image list of bitmaps from the resources; magenta is transparent.
win32::ScopedImageList LoadImageList(int size, std::initializer_list<const char*> bitmap_names);

}  // namespace hv
