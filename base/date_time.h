#pragma once
// Dates and times as the installer writes them, governed by one set of
// process-wide formats (the wizard sets them when it starts), whatever the
// machine's regional settings are.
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
};

struct FormatSettings {
  std::string short_date_format = "dd/mm/yyyy";
  std::string long_date_format = "dddd d mmmm yyyy";
  std::string short_time_format = "hh:nn";
  std::string long_time_format = "hh:nn:ss";
  char date_separator = '/';
  char time_separator = ':';
  char decimal_separator = ',';
  std::array<std::string, 12> short_month_names{"janv.", "févr.", "mars", "avr.", "mai", "juin",
                                                "juil.", "août", "sept.", "oct.", "nov.", "déc."};
  std::array<std::string, 12> long_month_names{"janvier", "février", "mars",      "avril",
                                               "mai",     "juin",    "juillet",   "août",
                                               "septembre", "octobre", "novembre", "décembre"};
  std::array<std::string, 7> short_day_names{"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
  std::array<std::string, 7> long_day_names{"dimanche", "lundi",    "mardi", "mercredi",
                                            "jeudi",    "vendredi", "samedi"};
};

// The formats in force for the whole process.
FormatSettings& ProcessFormats();

// Sets the installer's formats: short date "yyyy.mm.dd", long date
// "dddd dd mmmm yyyy", both times "hh:mm:ss", separators "." and ":", decimal
// separator ".".
void SetInstallerFormats(FormatSettings& formats = ProcessFormats());

// Formats a value with a picture in the classic notation: d dd ddd dddd ddddd
// dddddd, m mm mmm mmmm (minutes right after an hour), yy yyyy, h hh, n nn,
// s ss, z zzz, t tt, c, "/" and ":" for the separators, and quoted literals.
std::string FormatDateTime(std::string_view picture, const DateTime& value,
                           const FormatSettings& formats = ProcessFormats());

// The short date, a blank and the long time; the time is left out at exactly
// midnight.
std::string DateTimeToText(const DateTime& value, const FormatSettings& formats = ProcessFormats());

}  // namespace hv
