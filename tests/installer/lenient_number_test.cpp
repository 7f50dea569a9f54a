/*
 * StrToFloatLenient reads the number at the start of a text, with a point as decimal separator
 * whatever the C locale, and gives 0 when there is none. StrToFloatStrict reports whether the
 * whole text parsed, its value and where it stopped.
 */
#include "installer/lenient_number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace hv {
namespace {

struct NumberCase {
  const char* text;
  double expected;
  const char* why;
};

TEST(StrToFloatLenientTest, ReadsTheLeadingNumberAndNeverFails) {
  // A number cut short at a foreign character keeps its leading part, as "8080abc" gives 8080. One
  // cut off inside its exponent, as "1e", gives 0, and so does a value out of range.
  const NumberCase cases[] = {
      {"8080", 8080, "plain"},
      {"   8080", 8080, "leading blanks are skipped"},
      {"8080 ", 8080, "a trailing blank stops it; the retry reads the digits"},
      {"8080abc", 8080, "letters stop it"},
      {"80,5", 80, "the comma is no decimal separator"},
      {"12.5", 12.5, "decimal point"},
      {"12.3.4", 12.3, "a second point stops it"},
      {"1e3", 1000, "exponent"},
      {"1E+2", 100, "exponent with sign, upper case"},
      {"1e", 0, "exponent without digits fails at the end; the retry repeats it"},
      {"1e+", 0, "same with a sign"},
      {"abc", 0, "no number"},
      {"", 0, "empty"},
      {"    ", 0, "blanks only"},
      {"+", 0, "sign only"},
      {"-7", -7, "negative"},
      {"+42", 42, "explicit plus"},
      {".5", 0.5, "no integer digits"},
      {"80 https=b", 80, "the port field of a blank-separated proxy list"},
      {"1e999", 0, "out of range is no number"},
      {"\t80", 0, "only blanks are skipped, not tabs"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToFloatLenient(c.text), c.expected) << '"' << c.text << "\": " << c.why;
  }
}

TEST(StrToFloatStrictTest, ReportsTheFirstUnusableCharacter) {
  // Positions count from 1: in "8080abc" the 'a' is the fifth character.
  EXPECT_EQ(StrToFloatStrict("8080abc").error_position, 5u);
  EXPECT_EQ(StrToFloatStrict("1e").error_position, 3u);  // one past the end
  EXPECT_EQ(StrToFloatStrict("").error_position, 1u);
  EXPECT_TRUE(StrToFloatStrict("  -1.5e-1").ok);
  EXPECT_DOUBLE_EQ(StrToFloatStrict("  -1.5e-1").value, -0.15);
}

TEST(StrToFloatLenientTest, DecimalPointWhateverTheLocale) {
  // A C locale with a decimal comma must not change the reading.
  // Natively the build compiles the French locale for the test (LOCPATH).
  const char* changed = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  if (changed == nullptr) changed = std::setlocale(LC_NUMERIC, "French_France.1252");
  ASSERT_NE(changed, nullptr) << "no French locale: the test runs through ctest, which names it";
  EXPECT_EQ(std::localeconv()->decimal_point, std::string(","));
  EXPECT_EQ(StrToFloatLenient("12.5"), 12.5);
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
}  // namespace hv
