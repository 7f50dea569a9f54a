/*
 * Formats a DateTime from a picture in the classic letter notation against a FormatSettings.
 * FormatDateTime builds a Formatter and feeds the picture to Append, which walks it run by run.
 * Quoted text is copied, '/' and ':' become the configured separators, and each run of one letter
 * becomes a field whose length picks its form. Runs that name other pictures (t, c, five or more
 * d) recurse into Append and write to the same output. The Formatter remembers whether the last
 * letter run was an hour, so that a following m run prints minutes.
 */
#include "base/date_time.h"

#include <cctype>
#include <cstdio>

namespace hv {
namespace {

std::string Number(int value, int digits) {
  char text[16];
  // "%0*d" pads with zeros to at least digits characters and never cuts a wider value: year 12345
  // with 4 digits gives "12345".
  std::snprintf(text, sizeof text, "%0*d", digits, value);
  return text;
}

// Length of the run of the same letter (ignoring case) at the start of rest.
std::size_t RunLength(std::string_view rest) {
  // rest must not be empty; Append only calls this while i is inside the picture.
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
  std::size_t n = 1;
  while (n < rest.size() && std::tolower(static_cast<unsigned char>(rest[n])) == letter) ++n;
  return n;
}

class Formatter {
 public:
  Formatter(const DateTime& value, const FormatSettings& formats) : v_(value), f_(formats) {}

  void Append(std::string_view picture, int depth = 0) {
    // A picture may name another picture ("c", "ddddd", "tt"); the depth stops
    // a picture that names itself.
    if (depth > 2) return;
    std::size_t i = 0;
    while (i < picture.size()) {
      const char c = picture[i];
      if (c == '"' || c == '\'') {
        // An unclosed quote makes the rest of the picture literal, and i = size + 1 then ends the
        // loop.
        const std::size_t close = picture.find(c, i + 1);
        const std::size_t end = close == std::string_view::npos ? picture.size() : close;
        out_.append(picture.substr(i + 1, end - i - 1));
        i = end + 1;
        continue;
      }
      if (c == '/') {
        out_ += f_.date_separator;
        ++i;
        continue;
      }
      if (c == ':') {
        out_ += f_.time_separator;
        ++i;
        continue;
      }
      // Case is ignored, so "MMM" and "mmm" both give the short month name. A letter with no
      // meaning, such as "x", is copied as it stands, the whole run at once.
      const std::size_t n = RunLength(picture.substr(i));
      switch (std::tolower(static_cast<unsigned char>(c))) {
        case 'd': Days(n, depth); break;
        case 'm': Months(n); break;
        // One or two y give two digits and three or more give the four-digit year, so "yyy" prints
        // 2024 too.
        case 'y': out_ += n <= 2 ? Number(v_.year % 100, 2) : Number(v_.year, 4); break;
        case 'h': out_ += Number(v_.hour, n >= 2 ? 2 : 1); break;
        case 'n': out_ += Number(v_.minute, n >= 2 ? 2 : 1); break;
        case 's': out_ += Number(v_.second, n >= 2 ? 2 : 1); break;
        // "z" prints the milliseconds unpadded and "zzz" pads them to three digits: 5 ms gives "5"
        // and "005".
        case 'z': out_ += Number(v_.millisecond, n >= 3 ? 3 : 1); break;
        case 't': Append(n >= 2 ? f_.long_time_format : f_.short_time_format, depth + 1); break;
        case 'c':
          Append(f_.short_date_format, depth + 1);
          if (!v_.IsMidnight()) {
            out_ += ' ';
            Append(f_.long_time_format, depth + 1);
          }
          break;
        default: out_.append(picture.substr(i, n)); break;
      }
      // Quotes and separators skip this line through continue, so in "hh:mm" the flag survives the
      // ':' and mm prints minutes. In "hh mm" the blank is a run of its own that clears the flag,
      // so mm prints the month.
      after_hour_ = std::tolower(static_cast<unsigned char>(c)) == 'h';
      i += n;
    }
  }

  // Moves the text out, so a second call would return whatever the moved-from string holds;
  // FormatDateTime calls it once.
  std::string Result() { return std::move(out_); }

 private:
  void Days(std::size_t n, int depth) {
    switch (n) {
      case 1: out_ += Number(v_.day, 1); break;
      case 2: out_ += Number(v_.day, 2); break;
      // DayOfWeek returns 1..7, so subtracting one indexes the names from Sunday.
      case 3: out_ += f_.short_day_names[v_.DayOfWeek() - 1]; break;
      case 4: out_ += f_.long_day_names[v_.DayOfWeek() - 1]; break;
      // Five d give the short date picture, and six or more give the long date picture, one
      // recursion level deeper.
      case 5: Append(f_.short_date_format, depth + 1); break;
      default: Append(f_.long_date_format, depth + 1); break;
    }
  }

  void Months(std::size_t n) {
    if (after_hour_) {  // "hh:mm" means minutes
      out_ += Number(v_.minute, n >= 2 ? 2 : 1);
      return;
    }
    switch (n) {
      case 1: out_ += Number(v_.month, 1); break;
      case 2: out_ += Number(v_.month, 2); break;
      case 3: out_ += f_.short_month_names[v_.month - 1]; break;
      default: out_ += f_.long_month_names[v_.month - 1]; break;
    }
  }

  const DateTime& v_;
  const FormatSettings& f_;
  std::string out_;
  bool after_hour_ = false;
};

}  // namespace

int DateTime::DayOfWeek() const {
  // Sakamoto's method; 0 = Sunday.
  static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  int y = year;
  // Counting January and February in the previous year puts the leap day at the end of the counted
  // year, as the offsets assume. For example, 2024-01-01 uses y = 2023: (2023 + 505 - 20 + 5 + 0 +
  // 1) % 7 = 1, and adding 1 gives 2, Monday.
  if (month < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + kOffsets[month - 1] + day) % 7 + 1;
}

FormatSettings& ProcessFormats() {
  // There is one instance, created on the first call. The header's default arguments call this, so
  // changes made through the returned reference affect every later call that omits formats.
  static FormatSettings formats;
  return formats;
}

std::string FormatDateTime(std::string_view picture, const DateTime& value,
                           const FormatSettings& formats) {
  Formatter formatter(value, formats);
  formatter.Append(picture);
  return formatter.Result();
}

std::string DateTimeToText(const DateTime& value, const FormatSettings& formats) {
  return FormatDateTime("c", value, formats);
}

}  // namespace hv
