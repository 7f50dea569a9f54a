#pragma once
// The fonts of the dialog windows. Three faces are chosen by the character
// set of the user's ANSI code page: a caption font, the report font (rich
// text, the Other page, the reproduction steps) and the list font; the
// controls use the system's message font, the support link the same bold and
// underlined.
#include <windows.h>

#include <string>

#include "crashreport/dialog/rich_report_text.h"
#include "crashreport/dialog/win32/dialog_gdi.h"

namespace hv {

class DialogFonts {
 public:
  DialogFonts();

  HFONT Caption() const { return caption_.get(); }
  HFONT Report() const { return report_.get(); }
  HFONT List() const { return list_.get(); }
  HFONT ListBold() const { return list_bold_.get(); }
  HFONT Message() const { return message_.get(); }
  HFONT Link() const { return link_.get(); }
  // The report font as the rich-text pages name it.
  const RichTextFont& ReportRichText() const { return rich_text_; }

 private:
  RichTextFont rich_text_;
  win32::ScopedFont caption_, report_, list_, list_bold_, message_, link_;
};

}  // namespace hv
