/*
 * Writes and reads the fixed-form time texts of the ErrorTimes list, trims that list to a length,
 * and judges the crash-loop rule from its first and last entries.
 */
#include "crashreport/flow/crash_loop.h"

#include <cstdio>

#include "crashreport/callstack/build_time_data.h"

namespace hv {

std::string ErrorTimeText(const DateTime& time) {
  return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", time, FormatSettings{});
}

std::optional<DateTime> ParseErrorTime(const std::string& text) {
  DateTime time;
  int consumed = 0;
  // %n stores the characters read without adding to the count of 7; it must equal the text's
  // length, so trailing text is refused. The widths cap the digits but also accept fewer.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d%n", &time.year, &time.month, &time.day,
                  &time.hour, &time.minute, &time.second, &time.millisecond, &consumed) != 7 ||
      static_cast<std::size_t>(consumed) != text.size()) {
    return std::nullopt;
  }
  // Only these ranges are checked: month 1 to 12, day 1 to 31, hour up to 23, minute and second up
  // to 59.
  if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31 || time.hour > 23 ||
      time.minute > 59 || time.second > 59) {
    return std::nullopt;
  }
  return time;
}

void RecordErrorTime(std::vector<std::string>& error_times, const DateTime& time, int count) {
  error_times.push_back(ErrorTimeText(time));
  // A count below 1 keeps one entry; with a count of 3 and 4 entries, the first is erased and the
  // last 3 stay.
  const std::size_t keep = count < 1 ? 1 : static_cast<std::size_t>(count);
  if (error_times.size() > keep)
    error_times.erase(error_times.begin(), error_times.end() - static_cast<std::ptrdiff_t>(keep));
}

bool CrashLoopReached(const TCrashModuleOptions& options,
                      const std::vector<std::string>& error_times) {
  if (!options.BehaviourFlags().Has(BehaviourFlag::kRecordErrorTimes) ||
      options.CrashLoopCount() < 1 ||
      error_times.size() != static_cast<std::size_t>(options.CrashLoopCount())) {
    return false;
  }
  const std::optional<DateTime> oldest = ParseErrorTime(error_times.front());
  const std::optional<DateTime> newest = ParseErrorTime(error_times.back());
  if (!oldest || !newest) return false;
  // With CrashLoopMinutes 5 the limit is 5 / 1440, about 0.00347 days; an unparsable first or last
  // entry never counts as a loop.
  const double span_days = DateTimeToDays(*newest) - DateTimeToDays(*oldest);
  // A millisecond of slack: the two texts are rounded to milliseconds.
  return span_days <= options.CrashLoopMinutes() / 1440.0 + 1.0 / 86400000.0;
}

}  // namespace hv
