#pragma once
// The General and CPU pages as rich text: the report's own lines, coloured
// by their role (banner, headers, dash lines, labels, values) in the report
// font.
#include <string>

namespace hv {

struct RichTextFont {
  int CharSet = 0;   // the font table's \fcharset
  std::string Face;  // the report font
  int BaseSize = 8;  // points
};

// The colour table's entries.
namespace rich_colour {
inline constexpr int kBanner = 1;  // RGB(0, 100, 100)
inline constexpr int kLabel = 2;   // black
inline constexpr int kHeader = 3;  // RGB(40, 40, 40)
inline constexpr int kValue = 4;   // RGB(0, 0, 160)
}  // namespace rich_colour

// "\", "{" and "}" escaped; every CR LF becomes "\par" and a CR LF.
std::string EscapeRichText(const std::string& text);

// The header, font table and colour table, the size, the body, the closing
// brace.
std::string RichTextDocument(const RichTextFont& font, const std::string& body);

// The General section: the banner line, headers bold, dash lines, item
// labels and their values.
std::string GeneralRichText(const RichTextFont& font, const std::string& general_text);
// The CPU section: labels bold, values, its columns at tab stops.
std::string CpuRichText(const RichTextFont& font, const std::string& cpu_text);

}  // namespace hv
