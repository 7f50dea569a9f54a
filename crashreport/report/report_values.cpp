/*
 * Formats the facts a report shows into fixed text shapes: dates with English names and a zone
 * rounded to whole hours, sizes in Mb or Gb, uptime, module folders, Windows version names and
 * zero-padded network addresses. Date arithmetic turns a civil date into a day count since
 * 1970-01-01 and back, so minutes can be added across the ends of days, months and years. Each
 * function works from its arguments alone and keeps no state.
 */
#include "crashreport/report/report_values.h"

#include <cmath>
#include <cstdio>

#include "base/ansi_string.h"

namespace hv {
namespace {

// ReportDate indexes this after shifting DayOfWeek() by 6 modulo 7, so a DayOfWeek() of 1 picks
// "Sun"; months are shifted by 11 modulo 12, so month 1 picks "Jan".
constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // January and February count as the last months of the previous year, so a leap day falls at the
  // end of the shifted year; worked check: 1970-01-01 gives y 1969, yoe 369, doy 306, doe 135080,
  // and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Rounds the division down for negative years, so yoe stays in 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy =
      (153 * static_cast<unsigned>(m > 2 ? m - 3 : m + 9) + 2) / 5 + static_cast<unsigned>(d) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March, so 10 and 11 map back to January and February, and the year is
  // raised by one for them.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// Adds "s" only to counts above 1, so a count of 0 reads "0 minute".
std::string Plural(std::uint64_t count, const char* unit) {
  return std::to_string(count) + " " + unit + (count > 1 ? "s" : "");
}

}  // namespace

DateTime AddMinutes(const DateTime& value, std::int64_t minutes) {
  std::int64_t total = DaysFromCivil(value.year, value.month, value.day) * 1440 + value.hour * 60 +
                       value.minute + minutes;
  std::int64_t days = total / 1440;
  std::int64_t minute_of_day = total % 1440;
  // Moves a negative remainder into 0..1439 and lowers the day by one: 1970-01-01 00:30 minus 60
  // minutes gives total -30, then day -1 and minute 1410, that is 1969-12-31 23:30.
  if (minute_of_day < 0) {
    minute_of_day += 1440;
    --days;
  }
  // The second and the other fields are kept from value; only the date, hour and minute change.
  DateTime result = value;
  CivilFromDays(days, result.year, result.month, result.day);
  result.hour = static_cast<int>(minute_of_day / 60);
  result.minute = static_cast<int>(minute_of_day % 60);
  return result;
}

std::string ModifiedDateText(const DateTime& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day,
                time.hour, time.minute, time.second);
  return text;
}

std::string ModuleFolderText(const std::string& path) {
  // Backslash and slash both count as separators: "C:\app\x.dll" gives "C:\app", "C:\x.dll" gives
  // the root "C:\" with its backslash, and a bare name gives an empty string.
  const auto slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return {};
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);
  return path.substr(0, slash);
}

std::string ReportDate(const DateTime& local, int utc_offset_minutes) {
  // Rounds half away from zero: 330 minutes give "+0600", -90 give "-0200", 0 gives "+0000".
  const long hours = std::lround(utc_offset_minutes / 60.0);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %c%02ld00",
                kDayNames[(local.DayOfWeek() + 6) % 7], local.day,
                kMonthNames[(local.month + 11) % 12], local.year, local.hour, local.minute,
                local.second, hours < 0 ? '-' : '+', std::labs(hours));
  return text;
}

std::string UpTimeText(std::uint64_t milliseconds) {
  // Milliseconds below a whole second are dropped; 93784000 ms gives "1 day, 2 hours, 3 minutes, 4
  // seconds", and minutes and seconds appear even when 0.
  const std::uint64_t seconds = milliseconds / 1000;
  std::string text;
  if (const auto days = seconds / 86400; days != 0) text += Plural(days, "day") + ", ";
  if (const auto hours = seconds / 3600 % 24; hours != 0) text += Plural(hours, "hour") + ", ";
  return text + Plural(seconds / 60 % 60, "minute") + ", " + Plural(seconds % 60, "second");
}

std::string MegabytesText(std::uint64_t bytes) {
  // Adding half a megabyte before the shift rounds to the nearest, halves up: 1572864 bytes give
  // "2 Mb".
  return std::to_string((bytes + (1u << 19)) >> 20) + " Mb";
}

std::string GigabytesText(std::optional<std::uint64_t> bytes, char decimal_separator) {
  if (!bytes) return {};
  // Rounds to hundredths of 2^30 bytes, then drops trailing zero decimals: 150 hundredths give "1"
  // + separator + "5 Gb", 105 give "1" + separator + "05 Gb", and 200 give "2 Gb".
  const auto hundredths =
      static_cast<std::uint64_t>(std::llround(static_cast<long double>(*bytes) * 100 / (1u << 30)));
  std::string text = std::to_string(hundredths / 100);
  const auto fraction = hundredths % 100;
  if (fraction != 0) {
    text += decimal_separator;
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
  }
  return text + " Gb";
}

std::string ProcessorText(const SystemFacts& facts) {
  // A trimmed registry name comes first; otherwise the vendor is used, with " - " and the
  // identifier only when both are present, so an identifier alone is not used.
  std::string text = Trim(facts.ProcessorNameString);
  if (text.empty()) {
    text = facts.VendorIdentifier;
    if (!text.empty() && !facts.Identifier.empty()) text += " - " + facts.Identifier;
  }
  return text.empty() ? "Unknown processor" : text;
}

std::string DisplayModeText(const SystemFacts& facts) {
  return std::to_string(facts.ScreenWidth) + " x " + std::to_string(facts.ScreenHeight) + ", " +
         std::to_string(facts.BitsPerPixel) + " bit";
}

std::string OperatingSystemText(const SystemFacts& facts) {
  std::string name;
  const std::string service = Trim(facts.ServicePack);
  // Platform 1 is named by its minor version and service-pack letter, and platform 2 by major and
  // minor version; any other combination leaves the name empty, and the text then ends in a blank.
  if (facts.PlatformId == 1) {
    if (facts.MinorVersion < 10) {
      name = service == "B" ? "95 OSR 2" : "95";
    } else if (facts.MinorVersion < 90) {
      name = service == "A" ? "98 SE" : "98";
    } else if (facts.MinorVersion == 90) {
      name = "ME";
    }
  } else if (facts.PlatformId == 2) {
    if (facts.MajorVersion == 4) {
      name = "NT 4.0";
    } else if (facts.MajorVersion == 5 && facts.MinorVersion == 0) {
      name = "2000";
    } else if (facts.MajorVersion == 5 && facts.MinorVersion == 1) {
      name = "XP";
    } else if (facts.MajorVersion == 5 && facts.MinorVersion == 2) {
      name = "2003";
    }
  }
  return "Microsoft Windows " + name;
}

std::uint32_t BuildNumberOf(const SystemFacts& facts) {
  // On platform 1 only the low 16 bits of the build number are kept.
  return facts.PlatformId == 1 ? facts.BuildNumber & 0xFFFF : facts.BuildNumber;
}

std::string PaddedAddress(const std::string& address) {
  unsigned parts[4] = {};
  char tail = 0;
  if (std::sscanf(address.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3],
                  &tail) != 4 ||
      parts[0] > 255 || parts[1] > 255 || parts[2] > 255 || parts[3] > 255) {
    return "000.000.000.000";
  }
  char text[16];
  std::snprintf(text, sizeof text, "%03u.%03u.%03u.%03u", parts[0], parts[1], parts[2], parts[3]);
  return text;
}

std::array<std::string, 6> NetworkValues(
    const std::optional<std::vector<NetworkAdapterFacts>>& adapters) {
  std::array<std::string, 6> values;
  // Without adapter facts all six values stay empty, as they do for an empty adapter list.
  if (!adapters) return values;
  for (const auto& adapter : *adapters) {
    const auto& dns = adapter.DnsServers;
    values[0] += PaddedAddress(adapter.IpAddress) + " - ";
    values[1] += PaddedAddress(adapter.Mask) + " - ";
    values[2] += PaddedAddress(adapter.Gateway) + " - ";
    // A missing DNS entry prints as the zero address, so each value has one part per adapter, in
    // the same order.
    values[3] += PaddedAddress(dns.empty() ? std::string() : dns[0]) + " - ";
    values[4] += PaddedAddress(dns.size() < 2 ? std::string() : dns[1]) + " - ";
    // Both DHCP texts are padded to 15 characters, the width of a padded address, before the
    // separator.
    values[5] += adapter.Dhcp ? "ON              - " : "OFF             - ";
  }
  for (auto& value : values) {
    // Removes the separator after the last adapter's part.
    if (EndsWith(value, " - ")) value.resize(value.size() - 3);
  }
  return values;
}

}  // namespace hv
