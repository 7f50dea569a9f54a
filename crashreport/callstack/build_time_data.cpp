/*
 * Encodes and decodes the build-time data block, and finds it when it is appended to a module
 * file. WriteBuildTimeData and ReadBuildTimeData mirror each other field for field.
 * ReadBuildTimeData walks the block with BlockReader, so any length that runs past the data throws
 * ECrashBuildTimeData instead of reading beyond it. To find an appended block, a caller first gets
 * the end of the file's data from EndOfModuleData, then passes the bytes just before that end to
 * FindAppendedBuildTimeData. The date helpers convert between DateTime and days since 1899-12-30.
 */
#include "crashreport/callstack/build_time_data.h"

#include <cmath>
#include <cstring>

#include "crashreport/callstack/zlib_stream.h"

namespace hv {
namespace {

// Every decoding failure ends here, and each message starts with "Build-time data: ".
[[noreturn]] void Damaged(const char* what) {
  throw ECrashBuildTimeData(std::string("Build-time data: ") + what);
}

// Little-endian: value 0x0102 with bytes 2 appends 0x02 then 0x01; bits above 8*bytes are dropped.
void PutInteger(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The caller must supply at least count bytes; BlockReader::Take and the size checks in
// EndOfModuleData and FindAppendedBuildTimeData see to that.
std::uint64_t GetInteger(std::string_view bytes, int count) {
  std::uint64_t value = 0;
  // The unsigned char cast keeps bytes of 0x80 and above from sign-extending into the higher bits.
  for (int i = 0; i < count; ++i)
    value |= std::uint64_t{static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)])}
             << (8 * i);
  return value;
}

// Walks the block; every field is checked against what is left.
class BlockReader {
 public:
  explicit BlockReader(std::string_view block) : rest_(block) {}

  // Goes through Take, so a block that is too short throws instead of being read past its end.
  std::uint64_t Integer(int bytes) {
    return GetInteger(Take(static_cast<std::size_t>(bytes)), bytes);
  }
  // The result views the caller's block, so the block must outlive it.
  std::string_view Take(std::size_t count) {
    if (count > rest_.size()) Damaged("the block is cut short.");
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(count);
    return taken;
  }
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};

// Routine number 1 + routine offset 4 + value 4.
constexpr std::size_t kHookEntryBytes = 9;
constexpr const char* kDamagedBlock = "a compressed block is damaged.";

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  // Years are counted from March, so the leap day falls last; January and February belong to the
  // year before. Example: 1970-01-01 gives year 1969, era 4, year_of_era 369, day_of_year 306,
  // day_of_era 135080, and 584388 + 135080 - 719468 = 0.
  year -= month <= 2;
  // The -399 makes the division round down for negative years.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  // Months are counted from March: index 0 (March) gives 0 and index 1 (April) gives (153+2)/5 =
  // 31.
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// Days from 1899-12-30 to 1970-01-01.
constexpr std::int64_t kDaysFrom1899To1970 = 25569;
constexpr std::int64_t kMillisecondsPerDay = 86400000;

}  // namespace

// Whole days plus the fraction of the day: 1970-01-01 12:00 gives 25569 + 43200000/86400000 =
// 25569.5.
double DateTimeToDays(const DateTime& value) {
  const std::int64_t days = DaysFromCivil(value.year, value.month, value.day) + kDaysFrom1899To1970;
  const std::int64_t milliseconds =
      ((value.hour * 60LL + value.minute) * 60 + value.second) * 1000 + value.millisecond;
  return static_cast<double>(days) + static_cast<double>(milliseconds) / kMillisecondsPerDay;
}

DateTime DaysToDateTime(double days) {
  // Rounds to whole milliseconds first, so a fraction like .4999999 of a millisecond does not drop
  // a millisecond. Example: 25569.5 gives day 0 and 43200000 ms, which becomes 1970-01-01
  // 12:00:00.000.
  const auto total = static_cast<std::int64_t>(std::llround(days * kMillisecondsPerDay));
  std::int64_t day = total / kMillisecondsPerDay - kDaysFrom1899To1970;
  std::int64_t milliseconds = total % kMillisecondsPerDay;
  // Civil date from days since 1970-01-01.
  day += 719468;
  // The era is 400 years (146097 days); the -146096 makes the division round down for negative
  // days.
  const std::int64_t era = (day >= 0 ? day : day - 146096) / 146097;
  const std::int64_t day_of_era = day - era * 146097;
  // Takes out the leap days: one per 1460 days, none at each 36524-day century, one more at the
  // era's last day.
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Index 0 is March and index 10 is January.
  const std::int64_t month_index = (5 * day_of_year + 2) / 153;
  DateTime result;
  result.day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
  result.month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
  // January and February add one year because the index counts from March.
  result.year = static_cast<int>(year_of_era + era * 400 + (result.month <= 2));
  result.millisecond = static_cast<int>(milliseconds % 1000);
  milliseconds /= 1000;
  result.second = static_cast<int>(milliseconds % 60);
  result.minute = static_cast<int>(milliseconds / 60 % 60);
  result.hour = static_cast<int>(milliseconds / 3600);
  return result;
}

// Fields go in the order ReadBuildTimeData reads them. An absent BuildDate is written as 0.0, and
// the reader treats 0 as absent.
std::string WriteBuildTimeData(const BuildTimeData& data) {
  std::string out;
  PutInteger(out, kBuildTimeDataMarker, 4);
  PutInteger(out, data.DataVersion, 2);
  const double days = data.BuildDate ? DateTimeToDays(*data.BuildDate) : 0.0;
  std::uint64_t date_bits = 0;
  // Copies the double's bytes so that its bit pattern is written as an 8-byte integer.
  std::memcpy(&date_bits, &days, sizeof days);
  PutInteger(out, date_bits, 8);
  // The length is in bytes, not entries: three hooks give 27.
  PutInteger(out, data.Hooks.size() * kHookEntryBytes, 4);
  for (const HookTableEntry& hook : data.Hooks) {
    PutInteger(out, hook.RoutineNumber, 1);
    PutInteger(out, hook.RoutineOffset, 4);
    PutInteger(out, hook.Value, 4);
  }
  // The options are compressed first so that their compressed size can go before them.
  const std::string options = CompressWhole(data.StoredOptions);
  PutInteger(out, options.size(), 4);
  out += options;
  PutInteger(out, data.CheckValue, 4);
  // The symbol table's length goes inside the compressed stream, and that stream runs to the
  // block's end with no outer length.
  std::string symbols;
  PutInteger(symbols, data.SymbolTable.size(), 4);
  symbols += data.SymbolTable;
  out += CompressWhole(symbols);
  return out;
}

BuildTimeData ReadBuildTimeData(std::string_view block) {
  // The size cap is checked before any field is read.
  if (block.size() > kMaxBuildTimeDataBytes) Damaged("the block is too large.");
  BlockReader in(block);
  if (in.Integer(4) != kBuildTimeDataMarker) Damaged("no marker.");
  BuildTimeData data;
  data.DataVersion = static_cast<std::uint16_t>(in.Integer(2));
  // Only older versions are refused; a newer one is read with this layout.
  if (data.DataVersion < kBuildTimeDataVersion)
    Damaged("a data version this module does not read.");
  const std::uint64_t date_bits = in.Integer(8);
  double days = 0;
  std::memcpy(&days, &date_bits, sizeof days);
  // Dates outside years 1..9999 are damage, not a build date.
  if (!std::isfinite(days) || days < -693593 || days > 2958466)
    Damaged("the build date is damaged.");
  // Zero means no date was stored.
  if (days != 0) data.BuildDate = DaysToDateTime(days);
  const std::uint64_t hooks_length = in.Integer(4);
  // Whole entries only, so the loop below stops exactly at the table's end.
  if (hooks_length % kHookEntryBytes != 0) Damaged("the hook table is damaged.");
  BlockReader hooks(in.Take(static_cast<std::size_t>(hooks_length)));
  while (!hooks.Rest().empty()) {
    HookTableEntry& hook = data.Hooks.emplace_back();
    hook.RoutineNumber = static_cast<std::uint8_t>(hooks.Integer(1));
    hook.RoutineOffset = static_cast<std::uint32_t>(hooks.Integer(4));
    hook.Value = static_cast<std::uint32_t>(hooks.Integer(4));
  }
  const std::uint64_t options_length = in.Integer(4);
  data.StoredOptions = InflateWhole(in.Take(static_cast<std::size_t>(options_length)),
                                    kMaxStoredOptionsBytes, kDamagedBlock);
  data.CheckValue = static_cast<std::uint32_t>(in.Integer(4));
  // Everything after the check value is the symbol stream; the limit allows the symbol-table cap
  // plus the 4 length bytes inside the stream.
  const std::string symbols =
      InflateWhole(in.Rest(), std::size_t{kMaxSymbolTableBytes} + 4, kDamagedBlock);
  BlockReader symbol_block(symbols);
  const std::uint64_t symbols_length = symbol_block.Integer(4);
  // The inner length must match the bytes that follow exactly.
  if (symbols_length != symbol_block.Rest().size()) Damaged("the symbol block is damaged.");
  data.SymbolTable = std::string(symbol_block.Rest());
  return data;
}

// A 100-byte block becomes 108 bytes: the block, 100 as 4 bytes, and then the marker, so the
// marker comes last.
std::string AppendedBuildTimeData(const std::string& block) {
  std::string out = block;
  PutInteger(out, block.size(), 4);
  PutInteger(out, kBuildTimeDataMarker, 4);
  return out;
}

// Any header that is missing or out of range gives file_size.
std::uint64_t EndOfModuleData(std::string_view headers, std::uint64_t file_size) {
  // PE/COFF: the DOS header's e_lfanew at 0x3C leads to "PE\0\0", the COFF
  // header (20 bytes) and the optional header, whose magic tells PE32 from
  // PE32+; the certificate table is data directory 4, its address a file
  // offset.
  constexpr std::size_t kNewHeaderOffset = 0x3C;
  constexpr std::size_t kOptionalHeaderAt = 4 + 20;
  constexpr std::uint32_t kSecurityDirectory = 4;
  // Needs the DOS header up to e_lfanew and the "MZ" signature.
  if (headers.size() < kNewHeaderOffset + 4 || headers.substr(0, 2) != "MZ") return file_size;
  const std::uint64_t pe = GetInteger(headers.substr(kNewHeaderOffset), 4);
  // Leaves room for the signature, the COFF header and the optional header's 2-byte magic.
  if (pe > headers.size() || headers.size() - pe < kOptionalHeaderAt + 2) return file_size;
  if (headers.substr(static_cast<std::size_t>(pe), 4) != std::string_view("PE\0\0", 4))
    return file_size;
  const std::string_view optional =
      headers.substr(static_cast<std::size_t>(pe) + kOptionalHeaderAt);
  std::size_t count_at = 0;
  // count_at is where the optional header holds the count of data directories. Entries of 8 bytes
  // (address, size) follow it, so entry 4 is at 128 on PE32 and 144 on PE32+.
  switch (GetInteger(optional, 2)) {
    case 0x10B: count_at = 92; break;   // PE32
    case 0x20B: count_at = 108; break;  // PE32+
    default: return file_size;
  }
  const std::size_t entry_at = count_at + 4 + kSecurityDirectory * 8;
  // The directory count must exceed 4 to include the certificate entry.
  if (optional.size() < entry_at + 8 ||
      GetInteger(optional.substr(count_at), 4) <= kSecurityDirectory)
    return file_size;
  const std::uint64_t table = GetInteger(optional.substr(entry_at), 4);
  const std::uint64_t table_size = GetInteger(optional.substr(entry_at + 4), 4);
  // A table that is not the file's last part is no signature of the whole
  // file: the data goes on to the end.
  if (table == 0 || table_size == 0 || table > file_size || table_size != file_size - table)
    return file_size;
  // Example: a 10000-byte file with a table at 9000 of size 1000 gives 9000; with size 900 it
  // gives 10000.
  return table;
}

std::optional<AppendedBlock> FindAppendedBuildTimeData(std::string_view tail,
                                                       std::uint64_t data_end) {
  // The tail lies right before data_end, so it cannot be longer than data_end.
  if (tail.size() > data_end) return std::nullopt;
  // The trailer ends 0..7 zero bytes before the data's end; the marker's
  // non-zero bytes make at most one of these places fit.
  for (std::size_t padding = 0; padding <= kMaxSignaturePadding; ++padding) {
    // With less than a trailer left there is nothing more to try.
    if (tail.size() < kAppendedTrailerBytes + padding) break;
    const std::string_view skipped = tail.substr(tail.size() - padding);
    // The skipped bytes must all be zero. A non-zero byte among them also rules out every larger
    // padding, so the loop stops.
    if (skipped.find_first_not_of('\0') != std::string_view::npos) break;
    const std::string_view trailer =
        tail.substr(tail.size() - padding - kAppendedTrailerBytes, kAppendedTrailerBytes);
    // No marker here, so one more padding byte is tried.
    if (GetInteger(trailer.substr(4), 4) != kBuildTimeDataMarker) continue;
    // Example: data_end 1000 and padding 3 put the trailer at 989; a length of 100 puts the block
    // at 889.
    const std::uint64_t trailer_at = data_end - padding - kAppendedTrailerBytes;
    const auto length = static_cast<std::uint32_t>(GetInteger(trailer, 4));
    // Once the marker fits, a bad length means no block; other paddings are not tried.
    if (length > kMaxBuildTimeDataBytes || length > trailer_at) return std::nullopt;
    return AppendedBlock{trailer_at - length, length};
  }
  return std::nullopt;
}

}  // namespace hv
