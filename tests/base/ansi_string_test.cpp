/*
 * Tests the ANSI text helpers. They check that source literals arrive as Windows-1252 bytes, that
 * trimming removes blanks and control characters only at the ends, and that case mapping and
 * comparison change ASCII letters alone.
 */
#include "base/ansi_string.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

TEST(AnsiTextTest, LiteralsAreWindows1252) {
  // The program writes texts byte for byte; the build must turn UTF-8 sources
  // into the ANSI code page.
  EXPECT_EQ(std::string("é"), "\xE9");
  // The euro sign and œ fall in 0x80–0x9F, where Windows-1252 differs from Latin-1.
  EXPECT_EQ(std::string("ç€œ"), "\xE7\x80\x9C");
}

struct TrimCase {
  const char* why;
  std::string text;
  std::string both, left, right;
};

TEST(TrimTest, RemovesBlanksAndControlCharactersAtTheEndsOnly) {
  // Each row gives the expected results of Trim, TrimLeft and TrimRight. Texts holding NUL use
  // explicit lengths so the string does not stop at the zero byte.
  const TrimCase cases[] = {
      {"empty", "", "", "", ""},
      {"blanks only", "   ", "", "", ""},
      {"blanks around", "  SRV01  ", "SRV01", "SRV01  ", "  SRV01"},
      {"tabs, CR LF and NUL are control characters", std::string("\t\r\n\0x\x1F", 6), "x",
       std::string("x\x1F"), std::string("\t\r\n\0x", 5)},
      {"inner blanks stay", " a b ", "a b", "a b ", " a b"},
      {"accented letters above 0x7F are text", "\xE9 ", "\xE9", "\xE9 ", "\xE9"},
      {"non-breaking space 0xA0 is text",
       "\xA0"
       "a",
       "\xA0"
       "a",
       "\xA0"
       "a",
       "\xA0"
       "a"},
  };
  for (const auto& c : cases) {
    // Labels any failure inside the loop with the row's reason.
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Trim(c.text), c.both);
    EXPECT_EQ(TrimLeft(c.text), c.left);
    EXPECT_EQ(TrimRight(c.text), c.right);
  }
}

TEST(CaseTest, MapsAsciiLettersOnly) {
  EXPECT_EQ(UpperCase("srv01-é"), "SRV01-é");
  EXPECT_EQ(LowerCase("HTTP/1.1"), "http/1.1");
  EXPECT_TRUE(SameText("Software\\MicroSoft", "SOFTWARE\\microsoft"));
  EXPECT_FALSE(SameText("abc", "abcd"));
  // é and É differ only outside ASCII, so SameText treats them as different texts.
  EXPECT_FALSE(SameText("é", "É"));
}

}  // namespace
}  // namespace hv
