#pragma once
// A module's own symbol table, written into it at build time: for each unit
// (a stretch of code from one object file) its name, code range, the source
// files its lines come from, its routines and its line records. Addresses are
// offsets from the module's load address.
//
// Stored form, integers as unsigned LEB128 (line steps zigzag-signed):
//   format version (1)
//   unit count, then per unit:
//     name, start (from the previous unit's start), size,
//     file count, files (names),
//     routine count, per routine: start (from the previous routine's start,
//       the first from the unit's start), size, name, first line,
//     line count, per line: address step, line step, file index
//   name pool size, name pool (enciphered as one text)
// A name is {offset, length} into the name pool. A line record of line 0
// marks the end of a stretch of code with lines.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/exception.h"
#include "crashreport/callstack/name_cipher.h"

// Build-time data that cannot be read: damaged or from another program.
HV_DECLARE_EXCEPTION(ECrashBuildTimeData, hv::Exception);

namespace hv {

struct SymbolRoutine {
  std::uint32_t Start = 0;
  std::uint32_t Size = 0;
  std::string Name;  // "Class.Routine", or "Routine" for a plain routine
  std::uint32_t FirstLine = 0;
  bool operator==(const SymbolRoutine&) const = default;
};

struct SymbolLine {
  std::uint32_t Address = 0;
  std::uint32_t Line = 0;
  std::uint32_t File = 0;  // index into the unit's files
  bool operator==(const SymbolLine&) const = default;
};

struct SymbolUnit {
  std::string Name;  // source file of the object file, without folders
  std::uint32_t Start = 0;
  std::uint32_t Size = 0;
  std::vector<std::string> Files;        // without folders
  std::vector<SymbolRoutine> Routines;   // by address
  std::vector<SymbolLine> Lines;         // by address
  bool operator==(const SymbolUnit&) const = default;
};

// Units are sorted by start and do not overlap.
struct SymbolTable {
  std::vector<SymbolUnit> Units;
  bool operator==(const SymbolTable&) const = default;
};

// What the table says about one code address.
struct SymbolHit {
  std::string UnitName;  // the file of the line when a line covers it
  std::string RoutineName;
  std::uint32_t Line = 0;
  std::uint32_t FirstLine = 0;
};

std::optional<SymbolHit> FindSymbol(const SymbolTable& table, std::uint32_t offset);

// The names are enciphered with `cipher`.
std::string EncodeSymbolTable(const SymbolTable& table, const NameCipher& cipher);
// ECrashBuildTimeData on a damaged table.
SymbolTable DecodeSymbolTable(std::string_view stored, const NameCipher& cipher);

}  // namespace hv
