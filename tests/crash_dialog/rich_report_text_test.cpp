// The General and CPU pages' rich text.
#include "crashreport/dialog/rich_report_text.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

// Charset 0, face and size in points; the document writes the size in half-points, so 8 becomes
// \fs16.
const RichTextFont kFont{0, "Lucida Console", 8};
// The colour table begins with an empty entry, so \cf1 to \cf4 refer to the four colours that
// follow it.
const std::string kHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1040{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 "
    "Lucida "
    "Console;}}\r\n{\\colortbl "
    ";\\red0\\green100\\blue100;\\red0\\green0\\blue0;\\red40\\green40\\blue40;"
    "\\red0\\green0\\blue160;}\r\n\\f0\\fs16 ";

TEST(RichReportText, EscapesTheThreeRichTextCharactersAndBreaksLines) {
  // Only the backslash and the braces are escaped; CRLF becomes \par with the CRLF kept, and a
  // bare LF passes through unchanged.
  EXPECT_EQ(EscapeRichText("a\\b{c}d\r\ne\nf"), "a\\\\b\\{c\\}d\\par\r\ne\nf");
}

TEST(RichReportText, DocumentCarriesFontTableColoursAndSize) {
  EXPECT_EQ(RichTextDocument(kFont, "x"), kHeader + "x}");
  const RichTextFont cyrillic{204, "Courier New", 10};
  const std::string document = RichTextDocument(cyrillic, "");
  EXPECT_NE(document.find("\\fcharset204 Courier New;"), std::string::npos);
  // Size 10 gives \fs20.
  EXPECT_NE(document.find("\\f0\\fs20 "), std::string::npos);
}

TEST(RichReportText, GeneralLinesAreColouredByTheirRole) {
  const std::string general =
      "CrashLog 5.1.3\r\n"
      "\r\n"
      "Application:\r\n"
      "------------\r\n"
      "  1.1 Start Date : Sat, 1 Jan 2026\r\n"
      "  2.5 Message    : two\r\n"
      "                   lines {x}\r\n";
  // The title is bold in colour 1, headings are bold in colour 3, their dashes are colour 3,
  // labels up to ": " are colour 2 and values colour 4; a continuation line is all value. The last
  // line break becomes no \par, so the document ends right at the closing brace.
  const std::string expected = kHeader +
                               "\\cf1\\b CrashLog 5.1.3\\b0 \\par\r\n"
                               "\\par\r\n"
                               "\\cf3\\b Application:\\b0 \\par\r\n"
                               "\\cf3 ------------\\par\r\n"
                               "\\cf2   1.1 Start Date : \\cf4 Sat, 1 Jan 2026\\par\r\n"
                               "\\cf2   2.5 Message    : \\cf4 two\\par\r\n"
                               "\\cf4                    lines \\{x\\}}";
  EXPECT_EQ(GeneralRichText(kFont, general), expected);
}

TEST(RichReportText, CpuLabelsBoldValuesColouredColumnsAtTabStops) {
  const std::string cpu =
      "Registers:\r\n"
      "-----------------------------\r\n"
      "EAX: 00000001   EDI: 00000002\r\n";
  const std::string rtf = CpuRichText(kFont, cpu);
  // Columns of 13 characters and 3 blanks: the second column starts at 16
  // characters of 96 twips.
  EXPECT_NE(rtf.find("\\pard\\tx1536 "), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\cf3\\b Registers:\\b0 \\par\r\n"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\cf3 -----------------------------\\par\r\n"), std::string::npos) << rtf;
  // The blanks between columns become a \tab, so the second column starts at the tab stop.
  EXPECT_NE(rtf.find("\\cf3\\b EAX: \\b0 \\cf4 00000001\\tab \\cf3\\b EDI: \\b0 \\cf4 00000002"),
            std::string::npos)
      << rtf;
}

}  // namespace
}  // namespace hv
