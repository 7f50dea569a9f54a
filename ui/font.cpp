/*
 * Turns a TFont into a GDI font handle; its colour is not part of the GDI font and is applied when
 * text is drawn.
 */
#include "ui/font.h"

namespace hv::ui {

win32::ScopedFont CreateFontHandle(const TFont& font) {
  LOGFONTA description{};
  description.lfHeight = -font.height;  // negative: character height, not cell height
  description.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  description.lfUnderline = font.underline ? TRUE : FALSE;
  description.lfCharSet = DEFAULT_CHARSET;
  description.lfQuality = DEFAULT_QUALITY;
  // At most 31 characters are copied; the zeroed description terminates the name.
  font.name.copy(description.lfFaceName, LF_FACESIZE - 1);
  return win32::ScopedFont(::CreateFontIndirectA(&description));
}

}  // namespace hv::ui
