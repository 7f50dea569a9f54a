/*
 * Turns an HTTP date into seconds since 1970-01-01. The text is split into tokens at blanks, tabs,
 * commas and hyphens. Each token is classed by its shape, which means the order of parts does not
 * matter. A token holding a colon is the time, a number of up to two digits seen first is the day,
 * the next number is the year, and letters naming a month are the month. DaysFromCivil turns the
 * date into days, and the time of day is added to that.
 */
#include "transfer/http/net_internet_date.h"

#include <string>
#include <vector>

#include "base/ansi_string.h"
#include "base/decimal_text.h"

namespace {

constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  // January and February count as months of the year before, which puts the leap day at the end of
  // the counted year.
  year -= month <= 2;
  // Rounds negative years down rather than toward zero.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  // Counts months from March, so (153 * m + 2) / 5 gives the days before month m: 0 for March and
  // 31 for April.
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 1970-01-01 gives an era of 4 and a day of era of 135080; 4 * 146097 + 135080 is 719468, so the
  // result is 0.
  return era * 146097 + day_of_era - 719468;
}

// One to four digits: a day, a year or a part of the time.
bool ParseNumber(const std::string& text, int& value) {
  // Texts longer than four characters are refused before parsing.
  const auto number = text.size() <= 4 ? hv::ParseDecimal(text, 0, 9999) : std::nullopt;
  if (number) value = static_cast<int>(*number);
  return number.has_value();
}

bool ParseTime(const std::string& text, int& hour, int& minute, int& second) {
  const auto first = text.find(':');
  const auto second_colon = text.find(':', first + 1);
  if (first == std::string::npos || second_colon == std::string::npos) return false;
  return ParseNumber(text.substr(0, first), hour) &&
         ParseNumber(text.substr(first + 1, second_colon - first - 1), minute) &&
         ParseNumber(text.substr(second_colon + 1), second) && hour < 24 && minute < 60 &&
         second < 61;
}

}  // namespace

bool ParseInternetDate(std::string_view text, std::int64_t& seconds) {
  // The three forms differ only in the order of their parts and in the
  // separators, so the parts are told apart by their shape.
  std::vector<std::string> tokens;
  std::string token;
  for (const char c : text) {
    if (c == ' ' || c == ',' || c == '-' || c == '\t') {
      if (!token.empty()) tokens.push_back(std::move(token));
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) tokens.push_back(std::move(token));
  // Minute and second default to 0, but hour starts at -1, so a date with no time fails.
  int day = -1, month = -1, year = -1, hour = -1, minute = 0, second = 0;
  for (const std::string& part : tokens) {
    int number = 0;
    if (part.find(':') != std::string::npos) {
      if (!ParseTime(part, hour, minute, second)) return false;
    } else if (ParseNumber(part, number)) {
      // "06 Nov 1994" makes 06 the day and 1994 the year; asctime's "Nov  6 ... 1994" gives "6"
      // and "1994" the same way.
      if (day < 0 && part.size() <= 2) {
        day = number;
      } else if (year < 0) {
        // Two digits: 94 gives 1994, and 69 gives 2069.
        year = part.size() <= 2 ? (number < 70 ? 2000 + number : 1900 + number) : number;
      } else {
        return false;
      }
    } else if (month < 0 && part.size() >= 3) {
      for (int m = 0; m < 12; ++m) {
        if (hv::SameText(part.substr(0, 3), kMonths[m])) month = m + 1;
      }
    }
  }
  if (day < 1 || day > 31 || month < 1 || year < 0 || hour < 0) return false;
  // "Sun, 06 Nov 1994 08:49:37 GMT" gives 9075 days * 86400 + 31777 = 784111777.
  seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}
