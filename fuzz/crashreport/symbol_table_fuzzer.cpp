// The symbol table comes from the module file, which anyone may have damaged
// or made: any bytes must give ECrashBuildTimeData or a table in the order
// its lookups count on. Under the cipher, changed names decipher to noise
// that never inflates, so the input is the stored form with its name pool
// plain: the pool is enciphered here, under "fuzz", before the table reads
// it. The input is also read as it stands, as a stored table and as a
// build-time data block.
//
// Seeds (symbol_table_corpus/): format2_* are tables written by
// EncodeSymbolTable under "fuzz" (no unit; one unit with nested inlines;
// three units), their pool deciphered again; format1_plain is a one-unit
// table of format 1 written byte by byte after the layout in
// symbol_table.h; block_whole is a build-time data block by
// WriteBuildTimeData holding the one-unit table. The other files are what
// fuzzing added, merged with -merge=1.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "crashreport/callstack/build_time_data.h"
#include "crashreport/callstack/symbol_table.h"

namespace {

const hv::NameCipher& Cipher() {
  static const hv::NameCipher cipher("fuzz");
  return cipher;
}

// The pool is the last bytes of the stored form, right after their count:
// the shortest tail that a count stands right before.
std::size_t PoolSize(std::string_view stored) {
  for (std::size_t at = stored.size(); at-- > 0;) {
    std::uint64_t value = 0;
    for (std::size_t end = at, shift = 0; end < stored.size() && shift < 64; shift += 7) {
      const auto byte = static_cast<std::uint8_t>(stored[end++]);
      value |= std::uint64_t{byte & 0x7Fu} << shift;
      if ((byte & 0x80) != 0) continue;
      if (value == stored.size() - end) return static_cast<std::size_t>(value);
      break;
    }
  }
  return 0;
}

std::string WithPoolEnciphered(std::string_view plain) {
  const std::size_t pool_size = PoolSize(plain);
  const std::string_view head = plain.substr(0, plain.size() - pool_size);
  return std::string(head) + Cipher().Encipher(plain.substr(head.size()));
}

// What the lookups count on in a table that was read: everything by start,
// nothing before its unit.
void CheckOrder(const hv::SymbolTable& table) {
  const auto by_start = [](const auto& a, const auto& b) { return a.Start < b.Start; };
  if (!std::is_sorted(table.Units.begin(), table.Units.end(), by_start)) std::abort();
  for (const hv::SymbolUnit& unit : table.Units) {
    if (!std::is_sorted(unit.Routines.begin(), unit.Routines.end(), by_start) ||
        !std::is_sorted(unit.Inlines.begin(), unit.Inlines.end(), by_start) ||
        !std::is_sorted(unit.Lines.begin(), unit.Lines.end(),
                        [](const auto& a, const auto& b) { return a.Address < b.Address; }))
      std::abort();
    const bool before_unit = (!unit.Routines.empty() && unit.Routines.front().Start < unit.Start) ||
                             (!unit.Inlines.empty() && unit.Inlines.front().Start < unit.Start) ||
                             (!unit.Lines.empty() && unit.Lines.front().Address < unit.Start);
    if (before_unit) std::abort();
  }
}

// Every lookup the report makes of addresses in and around the table.
void LookUp(const hv::StoredSymbolTable& stored) {
  hv::SymbolTable table;
  try {
    table = stored.DecodeAll();
    CheckOrder(table);
  } catch (const ECrashBuildTimeData&) {
  }
  int budget = 256;
  const auto find = [&](std::uint64_t offset) {
    if (budget-- > 0) stored.Find(static_cast<std::uint32_t>(offset));
  };
  for (const hv::SymbolUnit& unit : table.Units) {
    find(unit.Start);
    find(std::uint64_t{unit.Start} + unit.Size - 1);
    for (const hv::SymbolLine& line : unit.Lines) find(line.Address);
    for (const hv::SymbolInline& record : unit.Inlines) {
      find(record.Start);
      find(std::uint64_t{record.Start} + record.Size - 1);
      find(std::uint64_t{record.Start} + record.Size);
    }
  }
  for (std::uint32_t offset : {0u, 1u, 0x1000u, 0xFFFFFFFFu}) find(offset);
}

void ReadStored(const std::string& stored) {
  try {
    LookUp(hv::StoredSymbolTable(stored, Cipher()));
  } catch (const ECrashBuildTimeData&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ReadStored(WithPoolEnciphered(input));
  ReadStored(std::string(input));
  try {
    ReadStored(hv::ReadBuildTimeData(input).SymbolTable);
  } catch (const ECrashBuildTimeData&) {
  }
  return 0;
}
