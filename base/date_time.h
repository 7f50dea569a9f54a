#pragma once
// Dates and times written through one set of process-wide formats, which the
// program sets once at its start (the installer's are in
// installer/installer_formats.h), whatever the machine's regional settings
// are.
#include <array>
#include <string>
#include <string_view>

namespace hv {

struct DateTime {
  int year = 1899;
  int month = 12;  // 1..12
  int day = 30;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  bool IsMidnight() const { return hour == 0 && minute == 0 && second == 0 && millisecond == 0; }
  int DayOfWeek() const;  // 1 = Sunday .. 7 = Saturday
  bool operator==(const DateTime&) const = default;
};

// Until a program sets its own, the formats are neutral: ISO 8601 dates and
// times, English names, a decimal point.
struct FormatSettings {
  std::string short_date_format = "yyyy/mm/dd";
  std::string long_date_format = "dddd d mmmm yyyy";
  std::string short_time_format = "hh:nn";
  std::string long_time_format = "hh:nn:ss";
  char date_separator = '-';
  char time_separator = ':';
  char decimal_separator = '.';
  std::array<std::string, 12> short_month_names{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> long_month_names{"January",   "February", "March",    "April",
                                               "May",       "June",     "July",     "August",
                                               "September", "October",  "November", "December"};
  std::array<std::string, 7> short_day_names{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> long_day_names{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
};

// The formats in force for the whole process.
FormatSettings& ProcessFormats();

// Formats a value with a picture in the classic notation: d dd ddd dddd ddddd
// dddddd, m mm mmm mmmm (minutes right after an hour), yy yyyy, h hh, n nn,
// s ss, z zzz, t tt, c, "/" and ":" for the separators, and quoted literals.
std::string FormatDateTime(std::string_view picture, const DateTime& value,
                           const FormatSettings& formats = ProcessFormats());

// The short date, a blank and the long time; the time is left out at exactly
// midnight.
std::string DateTimeToText(const DateTime& value, const FormatSettings& formats = ProcessFormats());

}  // namespace hv
