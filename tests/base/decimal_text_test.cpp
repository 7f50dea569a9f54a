/*
 * Tests ParseDecimal. It gives a value only for plain decimal text inside [minimum, maximum], both
 * ends included, and nullopt for anything else: signs out of place, blanks, exponents,
 * hexadecimal, empty text, or numbers too big for 64 bits.
 */
#include "base/decimal_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace hv {
namespace {

// The 64-bit limits, so the rows can probe both edges of the type itself.
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();

TEST(DecimalTextTest, WholeTextInRange) {
  // One case: the text, the allowed range, and the value expected, with nullopt meaning the text
  // is rejected.
  struct Row {
    const char* text;
    std::int64_t minimum, maximum;
    std::optional<std::int64_t> expected;
    const char* why;
  } rows[] = {
      {"0", 0, 10, 0, "zero"},
      {"0010", 0, 100, 10, "leading zeros"},
      {"65535", 0, 65535, 65535, "the maximum itself"},
      {"65536", 0, 65535, std::nullopt, "one past the maximum"},
      {"-5", 0, 100, std::nullopt, "no sign where negatives are out of range"},
      {"+5", 0, 100, std::nullopt, "nor a plus sign"},
      {"-5", -10, 10, -5, "a negative in range"},
      {"+5", -10, 10, std::nullopt, "no plus sign in a signed range either"},
      {"-11", -10, 10, std::nullopt, "below the minimum"},
      {"", 0, 10, std::nullopt, "empty"},
      {"-", -10, 10, std::nullopt, "a sign alone"},
      {" 5", 0, 10, std::nullopt, "a blank before"},
      {"5 ", 0, 10, std::nullopt, "a blank after"},
      {"1e3", 0, 10000, std::nullopt, "no exponent"},
      {"0x10", 0, 100, std::nullopt, "no hexadecimal"},
      {"3000000000", 0, 2147483647, std::nullopt, "beyond 32 bits"},
      {"9223372036854775807", 0, kMax, kMax, "the largest 64-bit value"},
      {"9223372036854775808", 0, kMax, std::nullopt, "one past it, without overflow"},
      {"-9223372036854775808", kMin, kMax, kMin, "the most negative 64-bit value"},
      {"-9223372036854775809", kMin, kMax, std::nullopt, "one below it"},
      {"99999999999999999999999999", 0, kMax, std::nullopt, "many digits"},
  };
  // Rows such as "9223372036854775808" against kMax must be rejected without the parser
  // overflowing. The reason is printed with any failure.
  for (const auto& row : rows)
    EXPECT_EQ(ParseDecimal(row.text, row.minimum, row.maximum), row.expected) << row.why;
}

}  // namespace
}  // namespace hv
