#pragma once
// The program's own pictures, drawn at run time so they stay sharp at
// 96 DPI: the program icon, the button glyphs and the folder images.
#include <windows.h>

#include <commctrl.h>

#include "platform/windows/gdi_object.h"
#include "platform/windows/image_list.h"

namespace hv::ui {

enum class Glyph { kPrevious, kNext, kProceed, kAbandon, kYes, kNo, kOk };

// A one-image list (16 x 16, masked) for TButton::SetGlyph.
win32::ScopedImageList CreateGlyph(Glyph glyph);

// The program icon: a blue tile with the white medical cross.
win32::ScopedIcon CreateProgramIcon(int size);

// The header's picture: a heart with a pulse line, size x size pixels.
void DrawHeartbeat(HDC dc, int left, int top, int size);

// A closed or open folder, 16 x 16.
void DrawFolderGlyph(HDC dc, int left, int top, bool open);

}  // namespace hv::ui
