/*
 * Tests the free functions that turn raw facts into report values: dates with a time zone, minute
 * arithmetic, up time, memory and disk sizes, processor and operating system names, padded IPv4
 * addresses, per-adapter network values and hex addresses. Most tests run a table of cases and
 * stream each case's reason or input into the failure message.
 */
#include "crashreport/report/report_values.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

TEST(ReportValuesTest, DateWithEnglishNamesAndZone) {
  struct Case {
    const char* reason;
    DateTime time;
    int offset_minutes;
    const char* expected;
  };
  // Days are written without a leading zero. The zone is rounded to whole hours: 330 minutes is
  // 5.5 hours, which rounds to +0600.
  const Case cases[] = {
      {"winter in Paris", {2026, 12, 12, 9, 5, 3, 0}, 60, "Sat, 12 Dec 2026 09:05:03 +0100"},
      {"UTC has a plus sign", {2026, 1, 1, 0, 0, 0, 0}, 0, "Thu, 1 Jan 2026 00:00:00 +0000"},
      {"west of Greenwich", {2026, 7, 4, 23, 59, 59, 0}, -300, "Sat, 4 Jul 2026 23:59:59 -0500"},
      {"half hours round to the nearest hour",
       {2026, 3, 15, 12, 0, 0, 0},
       330,
       "Sun, 15 Mar 2026 12:00:00 +0600"},
      {"two-digit zones", {2026, 6, 1, 8, 0, 0, 0}, 720, "Mon, 1 Jun 2026 08:00:00 +1200"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReportDate(c.time, c.offset_minutes), c.expected) << c.reason;
}

TEST(ReportValuesTest, AddMinutesCrossesDaysMonthsAndYears) {
  // 23:30 plus 60 minutes rolls over the day, the month and the year, to 00:30 on 1 January 2027;
  // seconds are kept.
  const DateTime new_year = AddMinutes(DateTime{2026, 12, 31, 23, 30, 15, 0}, 60);
  EXPECT_EQ((std::array{new_year.year, new_year.month, new_year.day, new_year.hour, new_year.minute,
                        new_year.second}),
            (std::array{2027, 1, 1, 0, 30, 15}));
  // 2028 is a leap year, so 00:10 on 1 March minus 20 minutes gives 23:50 on 29 February.
  const DateTime leap = AddMinutes(DateTime{2028, 3, 1, 0, 10, 0, 0}, -20);
  EXPECT_EQ((std::array{leap.month, leap.day, leap.hour, leap.minute}),
            (std::array{2, 29, 23, 50}));
}

TEST(ReportValuesTest, UpTimeNamesOnlyWhatCounts) {
  struct Case {
    std::uint64_t ms;
    const char* expected;
  };
  // Days and hours appear only when they are nonzero, while minutes and seconds always appear. The
  // plural "s" is added only for counts above one, so zero stays singular. Leftover milliseconds
  // are dropped: 61'999 gives 1 second.
  const Case cases[] = {
      {0, "0 minute, 0 second"},
      {61'999, "1 minute, 1 second"},
      {3'600'000, "1 hour, 0 minute, 0 second"},
      {2 * 86'400'000ull + 59'000, "2 days, 0 minute, 59 seconds"},
      {(49 * 24 + 17) * 3'600'000ull + 2 * 60'000 + 47'296,
       "49 days, 17 hours, 2 minutes, 47 seconds"},
  };
  for (const auto& c : cases) EXPECT_EQ(UpTimeText(c.ms), c.expected) << c.ms;
}

TEST(ReportValuesTest, MemoryAndDiskSizes) {
  EXPECT_EQ(MegabytesText(0), "0 Mb");
  // Megabytes round to the nearest whole number: one byte short of 1 Mb gives 1, and one byte
  // short of 3.5 Mb gives 3.
  EXPECT_EQ(MegabytesText((1ull << 20) - 1), "1 Mb");
  EXPECT_EQ(MegabytesText((3ull << 20) + (1u << 19) - 1), "3 Mb");
  EXPECT_EQ(GigabytesText(std::nullopt, '.'), "");
  EXPECT_EQ(GigabytesText(80ull << 30, '.'), "80 Gb");
  // Gigabytes keep up to two decimals, with trailing zeros dropped and the given separator used.
  // 12345678901 bytes is about 11.498 Gb, which rounds to 11.50 and is written as "11,5"; 1.999
  // rounds to 2.00, written as "2".
  EXPECT_EQ(GigabytesText((1ull << 30) + (1ull << 29), '.'), "1.5 Gb");
  EXPECT_EQ(GigabytesText(12345678901ull, ','), "11,5 Gb");
  EXPECT_EQ(GigabytesText(1073741824ull * 123 / 100 + 1, '.'), "1.23 Gb");
  EXPECT_EQ(GigabytesText(1073741824ull * 1999 / 1000, '.'), "2 Gb") << "1.999 rounds to two";
}

TEST(ReportValuesTest, ProcessorFallsBackToVendorAndIdentifier) {
  struct Case {
    const char* name;
    const char* vendor;
    const char* identifier;
    const char* expected;
  };
  // The name is trimmed. A blank name falls back to vendor and identifier, an empty identifier
  // leaves the vendor alone, and with no vendor the text is "Unknown processor" even when an
  // identifier exists.
  const Case cases[] = {
      {"  Intel(R) Core(TM) i5 ", "GenuineIntel", "x86 Family 6", "Intel(R) Core(TM) i5"},
      {"   ", "GenuineIntel", "x86 Family 6", "GenuineIntel - x86 Family 6"},
      {"", "AuthenticAMD", "", "AuthenticAMD"},
      {"", "", "x86 Family 6", "Unknown processor"},
  };
  for (const auto& c : cases) {
    SystemFacts facts;
    facts.ProcessorNameString = c.name;
    facts.VendorIdentifier = c.vendor;
    facts.Identifier = c.identifier;
    EXPECT_EQ(ProcessorText(facts), c.expected);
  }
}

TEST(ReportValuesTest, OperatingSystemNames) {
  struct Case {
    int platform, major, minor;
    const char* service;
    const char* expected;
  };
  // The service string is trimmed before it is matched, so " B " on 4.0 adds OSR 2. A version with
  // no known name leaves the prefix with a trailing space.
  const Case cases[] = {
      {1, 4, 0, "", "Microsoft Windows 95"},   {1, 4, 0, " B ", "Microsoft Windows 95 OSR 2"},
      {1, 4, 10, "", "Microsoft Windows 98"},  {1, 4, 10, "A", "Microsoft Windows 98 SE"},
      {1, 4, 90, "", "Microsoft Windows ME"},  {2, 4, 0, "", "Microsoft Windows NT 4.0"},
      {2, 5, 0, "", "Microsoft Windows 2000"}, {2, 5, 1, "", "Microsoft Windows XP"},
      {2, 5, 2, "", "Microsoft Windows 2003"}, {2, 10, 0, "", "Microsoft Windows "},
  };
  for (const auto& c : cases) {
    SystemFacts facts;
    facts.PlatformId = c.platform;
    facts.MajorVersion = c.major;
    facts.MinorVersion = c.minor;
    facts.ServicePack = c.service;
    EXPECT_EQ(OperatingSystemText(facts), c.expected);
  }
  SystemFacts old;
  old.PlatformId = 1;
  old.BuildNumber = 0x040A08AE;
  // 0x040A08AE keeps only 0x08AE.
  EXPECT_EQ(BuildNumberOf(old), 0x08AEu) << "9x keeps the low 16 bits";
}

TEST(ReportValuesTest, AddressesGetThreeDigitParts) {
  // Each part is zero-padded to three digits; empty or out-of-range input gives all zeros.
  EXPECT_EQ(PaddedAddress("192.168.1.2"), "192.168.001.002");
  EXPECT_EQ(PaddedAddress(""), "000.000.000.000");
  EXPECT_EQ(PaddedAddress("0.0.0.0"), "000.000.000.000");
  EXPECT_EQ(PaddedAddress("300.1.1.1"), "000.000.000.000") << "not an address";
}

TEST(ReportValuesTest, NetworkValuesPerAdapter) {
  // A missing list and an empty list both give six empty strings.
  EXPECT_EQ(NetworkValues(std::nullopt), (std::array<std::string, 6>{}));
  EXPECT_EQ(NetworkValues(std::vector<NetworkAdapterFacts>{}), (std::array<std::string, 6>{}));
  // The second address of the list is absent, so it pads to zeros; the false flag is written as
  // "OFF", padded to 15 characters, the width of a padded address.
  const auto one = NetworkValues(
      std::vector<NetworkAdapterFacts>{{"10.1.2.3", "255.0.0.0", "10.0.0.1", {"10.0.0.2"}, false}});
  EXPECT_EQ(one,
            (std::array<std::string, 6>{"010.001.002.003", "255.000.000.000", "010.000.000.001",
                                        "010.000.000.002", "000.000.000.000", "OFF            "}));
}

TEST(ReportValuesTest, HexAtEitherWidth) {
  // AddressDigits gives 8 digits for x86 and 16 for x64, and a value wider than the digit count is
  // written in full.
  EXPECT_EQ(HexText(0x401a2b, AddressDigits(CpuArchitecture::kX86)), "00401A2B");
  EXPECT_EQ(HexText(0x401a2b, AddressDigits(CpuArchitecture::kX64)), "0000000000401A2B");
  EXPECT_EQ(HexText(0x7FF6'1234'ABCDull, 8), "7FF61234ABCD") << "never truncated";
}

}  // namespace
}  // namespace hv
