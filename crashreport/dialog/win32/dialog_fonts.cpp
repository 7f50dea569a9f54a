/*
 * Builds the dialog's fonts once, in DialogFonts' constructor. The ANSI code page picks a
 * character set, and that set picks either the Western faces or the fallback faces, plus a base
 * size. Each font is then created at a pixel height worked out from the screen's vertical
 * resolution, and owning members keep the handles. The rich-text pages get the face, set and size
 * instead of a handle.
 */
#include "crashreport/dialog/win32/dialog_fonts.h"

namespace hv {
namespace {

int CharSetOfCodePage() {
  CHARSETINFO info{};
  // With TCI_SRCCODEPAGE the code page travels in the pointer argument itself. A page that maps to
  // no set falls back to ANSI_CHARSET, which selects the Western faces.
  if (::TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<ULONG_PTR>(::GetACP())), &info,
                             TCI_SRCCODEPAGE)) {
    return static_cast<int>(info.ciCharset);
  }
  return ANSI_CHARSET;
}

int PixelHeight(int points) {
  const win32::WindowDC screen = win32::WindowDC::Screen();
  // A negative height asks for the character height: 8 points at 96 dpi gives -MulDiv(8, 96, 72) =
  // -11.
  return -::MulDiv(points, ::GetDeviceCaps(screen.get(), LOGPIXELSY), 72);
}

HFONT Font(const std::string& face, int height, int char_set, bool bold = false) {
  LOGFONTA font{};
  font.lfHeight = height;
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = static_cast<BYTE>(char_set);
  font.lfQuality = DEFAULT_QUALITY;
  lstrcpynA(font.lfFaceName, face.c_str(), LF_FACESIZE);
  return ::CreateFontIndirectA(&font);
}

}  // namespace

DialogFonts::DialogFonts() {
  const int char_set = CharSetOfCodePage();
  const bool western = char_set == ANSI_CHARSET;
  const std::string caption_face = western ? "Verdana" : "MS Sans Serif";
  const std::string report_face = western ? "Lucida Console" : "Courier New";
  const std::string list_face = western ? "Tahoma" : "Courier New";
  const int base_size = western ? 8 : 10;
  rich_text_ = {char_set, report_face, base_size};

  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  caption_.reset(Font(caption_face, metrics.lfCaptionFont.lfHeight, char_set, true));
  report_.reset(Font(report_face, PixelHeight(base_size), char_set));
  list_.reset(Font(list_face, PixelHeight(base_size), char_set));
  list_bold_.reset(Font(list_face, PixelHeight(base_size), char_set, true));
  message_.reset(::CreateFontIndirectA(&metrics.lfMessageFont));
  LOGFONTA link = metrics.lfMessageFont;
  link.lfWeight = FW_BOLD;
  link.lfUnderline = TRUE;
  link_.reset(::CreateFontIndirectA(&link));
}

}  // namespace hv
