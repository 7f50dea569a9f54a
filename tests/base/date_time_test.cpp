#include "base/date_time.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

// Formats unlike the neutral ones in every field, so each test shows that the
// text follows the formats it is given.
FormatSettings DottedFormats() {
  FormatSettings formats;
  formats.short_date_format = "yyyy.mm.dd";
  formats.long_time_format = "hh:mm:ss";
  formats.date_separator = '.';
  return formats;
}

TEST(DateTimeTextTest, ShortDateBlankLongTime) {
  const auto formats = DottedFormats();
  EXPECT_EQ(DateTimeToText({2017, 3, 4, 9, 5, 7, 0}, formats), "2017.03.04 09:05:07");
  EXPECT_EQ(DateTimeToText({2026, 12, 31, 23, 59, 59, 999}, formats), "2026.12.31 23:59:59");
}

TEST(DateTimeTextTest, TimeLeftOutAtExactlyMidnight) {
  const auto formats = DottedFormats();
  EXPECT_EQ(DateTimeToText({2017, 3, 4, 0, 0, 0, 0}, formats), "2017.03.04");
  // A millisecond past midnight is no longer midnight.
  EXPECT_EQ(DateTimeToText({2017, 3, 4, 0, 0, 0, 1}, formats), "2017.03.04 00:00:00");
}

TEST(DateTimeTextTest, NeutralFormatsUntilTheProgramSetsItsOwn) {
  EXPECT_EQ(DateTimeToText({2017, 3, 4, 9, 5, 7, 0}, FormatSettings{}), "2017-03-04 09:05:07");
}

TEST(FormatDateTimeTest, Pictures) {
  auto formats = DottedFormats();
  formats.long_date_format = "dddd dd mmmm yyyy";
  const DateTime value{2017, 3, 4, 9, 5, 7, 42};
  struct Case {
    const char* picture;
    const char* expected;
  } cases[] = {
      {"dddd dd mmmm yyyy", "Saturday 04 March 2017"},
      {"ddddd", "2017.03.04"},               // the short date
      {"dddddd", "Saturday 04 March 2017"},  // the long date
      {"d/m/yy", "4.3.17"},                  // "/" is the date separator
      {"hh:mm:ss", "09:05:07"},              // "mm" after an hour: minutes
      {"h:n:s.zzz", "9:5:7.042"},
      {"mmm ddd", "Mar Sat"},
      {"tt", "09:05:07"},
      {"'le' dd \"à\" hh", "le 04 à 09"},  // quoted literals
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDateTime(c.picture, value, formats), c.expected) << c.picture;
  }
}

TEST(DateTimeTest, DayOfWeek) {
  EXPECT_EQ((DateTime{2017, 3, 4}.DayOfWeek()), 7);    // Saturday
  EXPECT_EQ((DateTime{2000, 2, 29}.DayOfWeek()), 3);   // Tuesday, leap day
  EXPECT_EQ((DateTime{2026, 12, 13}.DayOfWeek()), 1);  // Sunday
}

}  // namespace
}  // namespace hv
