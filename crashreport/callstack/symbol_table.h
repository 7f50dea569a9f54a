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
#include <mutex>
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
  std::vector<std::string> Files;       // without folders
  std::vector<SymbolRoutine> Routines;  // by address
  std::vector<SymbolLine> Lines;        // by address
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

// The names are enciphered with `cipher`.
std::string EncodeSymbolTable(const SymbolTable& table, const NameCipher& cipher);
// ECrashBuildTimeData on a damaged table.
SymbolTable DecodeSymbolTable(std::string_view stored, const NameCipher& cipher);

// A symbol table as a module entry holds it: the stored form is checked
// whole and its units placed when it is made; a unit's names, routines and
// lines are decoded when an address in it is first looked up, the name pool
// deciphered at the first of those. A report names a few dozen addresses of
// a program whose table holds thousands of routines.
class StoredSymbolTable {
 public:
  // ECrashBuildTimeData on a damaged table.
  StoredSymbolTable(std::string stored, const NameCipher& cipher);

  // None outside the units, and in a unit whose names are damaged.
  std::optional<SymbolHit> Find(std::uint32_t offset) const;
  // ECrashBuildTimeData when a unit's names are damaged.
  SymbolTable DecodeAll() const;
  std::size_t UnitCount() const noexcept { return places_.size(); }

 private:
  struct UnitPlace {
    std::uint32_t Start = 0;
    std::uint32_t Size = 0;
    std::size_t Offset = 0;  // of the unit's record in the stored form
    std::uint32_t PreviousStart = 0;
  };
  // Under the lock.
  const SymbolUnit& Unit(std::size_t index) const;

  std::string stored_;
  NameCipher cipher_;
  std::size_t pool_offset_ = 0;
  std::vector<UnitPlace> places_;
  mutable std::mutex lock_;
  mutable std::optional<std::string> pool_;
  mutable std::vector<std::optional<SymbolUnit>> units_;
};

}  // namespace hv
