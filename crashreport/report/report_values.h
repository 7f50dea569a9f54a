#pragma once
// The shapes in which a report writes dates, sizes, durations, addresses and
// system names.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "crashreport/machine/cpu_architecture.h"
#include "crashreport/machine/hex_text.h"
#include "crashreport/report/system_facts.h"

namespace hv {

// "Sat, 12 Dec 2026 22:11:41 +0100": English names, the zone in whole hours.
std::string ReportDate(const DateTime& local, int utc_offset_minutes);
DateTime AddMinutes(const DateTime& value, std::int64_t minutes);

// A file's last-write time as "yyyy-mm-dd hh:nn:ss".
std::string ModifiedDateText(const DateTime& time);
// The folder of a file without its final backslash, except for a drive root
// ("C:\").
std::string ModuleFolderText(const std::string& path);

// "2 days, 3 hours, 4 minutes, 5 seconds"; days and hours only when not 0.
std::string UpTimeText(std::uint64_t milliseconds);
// Whole megabytes, to the nearest, and " Mb".
std::string MegabytesText(std::uint64_t bytes);
// Gigabytes with up to two decimals and " Gb"; empty when unknown.
std::string GigabytesText(std::optional<std::uint64_t> bytes, char decimal_separator);
std::string ProcessorText(const SystemFacts& facts);
std::string DisplayModeText(const SystemFacts& facts);
// "Microsoft Windows " and the version's name when it has one.
std::string OperatingSystemText(const SystemFacts& facts);
std::uint32_t BuildNumberOf(const SystemFacts& facts);

// Every part of a dotted address with three digits; "000.000.000.000" for
// no address.
std::string PaddedAddress(const std::string& address);
// Values of the six network items (IP address, mask, gateway, DNS 1, DNS 2,
// DHCP), one part per adapter joined by " - ".
std::array<std::string, 6> NetworkValues(
    const std::optional<std::vector<NetworkAdapterFacts>>& adapters);

}  // namespace hv
