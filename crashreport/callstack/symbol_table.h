#pragma once
// A module's own symbol table, written into it at build time: for each unit
// (a stretch of code from one object file) its name, code range, the source
// files its lines come from, its routines and its line records. Addresses are
// offsets from the module's load address.
//
// Stored form, integers as unsigned LEB128 (line steps zigzag-signed):
//   format version (2; format 1 is still read)
//   unit count, then per unit:
//     name, start (from the previous unit's start), size,
//     file count, files (names),
//     routine count, per routine: start (from the previous routine's start,
//       the first from the unit's start), size, name, first line,
//     line count, per line: address step, line step, file index,
//     inline count, per inline: start (from the previous inline's start, the
//       first from the unit's start), size, depth, name, first line,
//       call file index, call line (format 2 only)
//   name pool size, name pool (a zlib stream of the names in format 2, plain
//     in format 1; enciphered as one text)
// A name is {offset, length} into the name pool once inflated. A line
// record of line 0 marks the end of a stretch of code with lines.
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

// A stretch of code that the compiler took from another routine and put
// into its caller. Depth 1 is inlined into the unit's routine that holds it,
// depth 2 into a routine inlined at depth 1, and so on.
struct SymbolInline {
  std::uint32_t Start = 0;
  std::uint32_t Size = 0;
  std::uint32_t Depth = 1;
  std::string Name;             // of the routine inlined, as routines are named
  std::uint32_t FirstLine = 0;  // where that routine is declared
  std::uint32_t CallFile = 0;   // index into the unit's files: where the call is written
  std::uint32_t CallLine = 0;
  bool operator==(const SymbolInline&) const = default;
};

struct SymbolUnit {
  std::string Name;  // source file of the object file, without folders
  std::uint32_t Start = 0;
  std::uint32_t Size = 0;
  std::vector<std::string> Files;       // without folders
  std::vector<SymbolRoutine> Routines;  // by address
  std::vector<SymbolLine> Lines;        // by address
  std::vector<SymbolInline> Inlines;    // by start
  bool operator==(const SymbolUnit&) const = default;
};

// Units are sorted by start and do not overlap.
struct SymbolTable {
  std::vector<SymbolUnit> Units;
  bool operator==(const SymbolTable&) const = default;
};

// One routine that holds a code address.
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

  // The routines whose code holds the address, innermost first: the
  // routines inlined there, each at its line (the innermost at the
  // address's, the others at their call of the one before), then the
  // routine of the unit at its call of the outermost. None outside the
  // units, and in a unit whose names are damaged.
  std::vector<SymbolHit> Find(std::uint32_t offset) const;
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
  std::uint64_t version_ = 0;
  std::size_t pool_offset_ = 0;
  std::vector<UnitPlace> places_;
  mutable std::mutex lock_;
  mutable std::optional<std::string> pool_;
  mutable std::vector<std::optional<SymbolUnit>> units_;
};

}  // namespace hv
