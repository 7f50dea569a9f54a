#pragma once
// The build-time data a module carries (CLDATA): its build date, the table of
// routines to hook, its stored options and its symbol table.
//
// Layout, integers little-endian:
//   marker             4   0x000FAB10
//   data version       2   500
//   build date         8   IEEE double, days since 1899-12-30 (UTC); 0 when absent
//   hook table length  4   bytes, a multiple of 9
//   hook table         n*9 {routine number 1, routine offset 4 (from the load
//                          address plus 0x1000), value 4}
//   options length     4
//   options block      zlib stream of the stored option set
//   check value        4   the marker enciphered under the symbol password
//   symbol block       rest: zlib stream of {length 4, symbol table}
//
// In a file the block may be appended after the image, followed by its
// length (4 bytes) and the marker (4 bytes). In an unsigned file the marker
// is the file's last four bytes; a signed file (Authenticode) ends with its
// certificate table, which the PE headers locate, and the signing tool may
// put up to 7 zero bytes between the appended data and that table (the table
// starts on an 8-byte boundary). The signature covers the appended block.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.h"
#include "crashreport/callstack/symbol_table.h"

namespace hv {

inline constexpr std::uint32_t kBuildTimeDataMarker = 0x000FAB10;
inline constexpr std::uint16_t kBuildTimeDataVersion = 500;
// Nothing of ours comes near these; larger values are damage or a hostile file.
inline constexpr std::uint32_t kMaxStoredOptionsBytes = 1u << 20;
inline constexpr std::uint32_t kMaxSymbolTableBytes = 64u << 20;
inline constexpr std::uint32_t kMaxBuildTimeDataBytes = 96u << 20;
inline constexpr std::uint32_t kHookOffsetBase = 0x1000;

struct HookTableEntry {
  std::uint8_t RoutineNumber = 0;
  std::uint32_t RoutineOffset = 0;  // from the load address plus 0x1000
  std::uint32_t Value = 0;
  bool operator==(const HookTableEntry&) const = default;
};

struct BuildTimeData {
  std::uint16_t DataVersion = kBuildTimeDataVersion;
  std::optional<DateTime> BuildDate;  // UTC
  std::vector<HookTableEntry> Hooks;
  std::string StoredOptions;  // as SaveToStream writes them
  std::uint32_t CheckValue = 0;
  std::string SymbolTable;  // as EncodeSymbolTable writes it
  bool operator==(const BuildTimeData&) const = default;
};

std::string WriteBuildTimeData(const BuildTimeData& data);
// ECrashBuildTimeData when the block is not build-time data of a version we
// read, or is damaged.
BuildTimeData ReadBuildTimeData(std::string_view block);

// The appended form: the block, its length, the marker.
std::string AppendedBuildTimeData(const std::string& block);
inline constexpr std::size_t kAppendedTrailerBytes = 8;
// The zero bytes a signing tool may put before the certificate table.
inline constexpr std::size_t kMaxSignaturePadding = 7;
// What to read before the end of a file's data to find the trailer.
inline constexpr std::size_t kAppendedTailBytes = kAppendedTrailerBytes + kMaxSignaturePadding;
// The bytes of a module file read to find its certificate table.
inline constexpr std::size_t kImageHeadersBytes = 4096;

// Where a module file's data ends: where its certificate table starts when
// the file is signed and the table is its last part, else the file's end.
// `headers` is the file's start (up to kImageHeadersBytes); a file that is no
// PE image, or whose headers do not hold together, ends at its end.
std::uint64_t EndOfModuleData(std::string_view headers, std::uint64_t file_size);

// From the bytes right before a file's end of data (up to
// kAppendedTailBytes of them) and that end: where the appended block starts
// and how long it is, when the file has one.
struct AppendedBlock {
  std::uint64_t Offset = 0;
  std::uint32_t Length = 0;
};
std::optional<AppendedBlock> FindAppendedBuildTimeData(std::string_view tail,
                                                       std::uint64_t data_end);

// Build dates as days since 1899-12-30, the time as the fraction.
double DateTimeToDays(const DateTime& value);
DateTime DaysToDateTime(double days);

}  // namespace hv
