#pragma once
// A control's font as designers give it: face, height in pixels, styles and
// the colour its text is drawn in.
#include <windows.h>

#include <string>

#include "platform/windows/gdi_object.h"
#include "ui/color.h"

struct TFont {
  std::string name = "Tahoma";
  int height = 11;  // character height in pixels (8 points at 96 DPI)
  bool bold = false;
  bool underline = false;
  TColor color = clWindowText;
};

// Arial, the face of the installer's titles, messages and buttons.
inline TFont Arial(int height, TColor color = clWindowText, bool bold = false) {
  return {"Arial", height, bold, false, color};
}

namespace hv::ui {
win32::ScopedFont CreateFontHandle(const TFont& font);
}
