/*
 * Encodes and decodes a module's stored symbol table: a version, then per unit its range, files,
 * routines, line records and (from format 2) inlines as variable-length numbers, addresses as
 * deltas from the previous one, names as offset and length into one pool that comes last,
 * compressed from format 2 on and enciphered. StoredSymbolTable checks the whole structure once
 * when built and keeps only each unit's offset and range. Find binary-searches those ranges, then
 * under lock_ deciphers the pool on first use and reads the one unit, caching both. Damage
 * anywhere raises ECrashBuildTimeData through Reader::Fail.
 */
#include "crashreport/callstack/symbol_table.h"

#include <algorithm>
#include <map>

#include "crashreport/callstack/zlib_stream.h"

namespace hv {
namespace {

// Format 1 had no inlines and a plain name pool.
constexpr std::uint64_t kFirstFormat = 1;
constexpr std::uint64_t kFormatVersion = 2;
// Far more than the names of any program of ours.
constexpr std::size_t kMaxNamePoolBytes = 64u << 20;

class Writer {
 public:
  // Seven bits per byte, lowest first, the top bit set while more follow: 300 is written as 0xAC
  // 0x02.
  void Number(std::uint64_t value) {
    do {
      std::uint8_t byte = value & 0x7F;
      value >>= 7;
      if (value != 0) byte |= 0x80;
      out_ += static_cast<char>(byte);
    } while (value != 0);
  }
  void Signed(std::int64_t value) {
    // Signed values are folded so small magnitudes stay short: 0, -1, 1, -2 become 0, 1, 2, 3.
    Number((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
  }
  void Name(const std::string& name) {
    // A repeated name is stored in the pool once; every later use writes the first one's offset.
    auto found = names_.find(name);
    if (found == names_.end()) {
      found = names_.emplace(name, pool_.size()).first;
      pool_ += name;
    }
    Number(found->second);
    Number(name.size());
  }
  // Qualified C++ names repeat their scopes: the pool is compressed before
  // it is enciphered.
  std::string Finish(const NameCipher& cipher) {
    const std::string packed = CompressWhole(pool_);
    // The packed size is the last number before the pool; enciphering keeps the length, so it is
    // also the size of the enciphered pool the reader checks for.
    Number(packed.size());
    return out_ + cipher.Encipher(packed);
  }

 private:
  std::string out_;
  std::string pool_;
  std::map<std::string, std::size_t> names_;
};

struct NameRef {
  std::uint64_t Offset = 0;
  std::uint64_t Length = 0;
};

// Every read is checked against the end; counts cannot exceed what is left,
// since every item takes at least one byte.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  std::uint64_t Number() {
    std::uint64_t value = 0;
    // At most ten bytes make one number; a longer run, or running out of input, fails.
    for (int shift = 0; shift < 64; shift += 7) {
      if (in_.empty()) Fail();
      const auto byte = static_cast<std::uint8_t>(in_.front());
      in_.remove_prefix(1);
      value |= std::uint64_t{byte & 0x7Fu} << shift;
      if ((byte & 0x80) == 0) return value;
    }
    Fail();
  }
  std::uint32_t Number32() {
    const std::uint64_t value = Number();
    if (value > 0xFFFFFFFFu) Fail();
    return static_cast<std::uint32_t>(value);
  }
  std::int64_t Signed() {
    const std::uint64_t value = Number();
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
  }
  std::size_t Count() {
    const std::uint64_t count = Number();
    // A count above the remaining bytes fails before any resize, which bounds what a damaged count
    // can allocate.
    if (count > in_.size()) Fail();
    return static_cast<std::size_t>(count);
  }
  // A braced list is evaluated left to right, so the offset is read before the length.
  NameRef Name() { return {Number(), Number()}; }
  std::string_view Rest() const { return in_; }

  [[noreturn]] static void Fail() {
    throw ECrashBuildTimeData("Build-time data: the symbol table is damaged.");
  }

 private:
  std::string_view in_;
};

// A step of up to 64 bits must not wrap the sum back below its base.
std::uint32_t Add32(std::uint32_t base, std::uint64_t step) {
  if (step > 0xFFFFFFFFu - base) Reader::Fail();
  return static_cast<std::uint32_t>(base + step);
}

// The table's structure with names still as references: the pool comes last.
struct RawRoutine {
  std::uint32_t Start, Size, FirstLine;
  NameRef Name;
};
struct RawInline {
  std::uint32_t Start, Size, Depth, FirstLine, CallFile, CallLine;
  NameRef Name;
};
struct RawUnit {
  NameRef Name;
  std::uint32_t Start, Size;
  std::vector<NameRef> Files;
  std::vector<RawRoutine> Routines;
  std::vector<SymbolLine> Lines;
  std::vector<RawInline> Inlines;
};

void ReadInlines(Reader& in, RawUnit& unit) {
  unit.Inlines.resize(in.Count());
  std::uint32_t start = unit.Start;
  for (RawInline& record : unit.Inlines) {
    // Inline starts are deltas from the previous inline, the first from the unit's start, so they
    // come out in ascending order, which the early stop in InlineChain relies on.
    record.Start = start = Add32(start, in.Number());
    record.Size = in.Number32();
    // The sum is thrown away: this only checks that the inline's end fits in 32 bits.
    Add32(record.Start, record.Size);
    record.Depth = in.Number32();
    // Depths count from 1, the outermost inline, which is where InlineChain starts looking.
    if (record.Depth == 0) Reader::Fail();
    record.Name = in.Name();
    record.FirstLine = in.Number32();
    record.CallFile = in.Number32();
    // Call files are checked here so FindInUnit can index Files without a check.
    if (record.CallFile >= unit.Files.size()) Reader::Fail();
    record.CallLine = in.Number32();
  }
}

RawUnit ReadUnit(Reader& in, std::uint32_t previous_start, std::uint64_t version) {
  RawUnit unit;
  unit.Name = in.Name();
  // Each unit's start is a delta from the previous unit's, so units come out sorted by start, as
  // the binary search in Find requires.
  unit.Start = Add32(previous_start, in.Number());
  unit.Size = in.Number32();
  unit.Files.resize(in.Count());
  for (NameRef& file : unit.Files) file = in.Name();
  unit.Routines.resize(in.Count());
  std::uint32_t start = unit.Start;
  for (RawRoutine& routine : unit.Routines) {
    routine.Start = start = Add32(start, in.Number());
    routine.Size = in.Number32();
    routine.Name = in.Name();
    routine.FirstLine = in.Number32();
  }
  unit.Lines.resize(in.Count());
  std::uint32_t address = unit.Start;
  std::int64_t line = 0;
  for (SymbolLine& record : unit.Lines) {
    record.Address = address = Add32(address, in.Number());
    // Checked before the sum, which a 64-bit step would overflow.
    const std::int64_t step = in.Signed();
    if (step < -line || step > 0xFFFFFFFF - line) Reader::Fail();
    line += step;
    record.Line = static_cast<std::uint32_t>(line);
    record.File = in.Number32();
    if (record.File >= unit.Files.size()) Reader::Fail();
  }
  if (version != kFirstFormat) ReadInlines(in, unit);
  return unit;
}

std::string NameFrom(const std::string& pool, const NameRef& ref) {
  // Written so that neither comparison can overflow, as Offset + Length could.
  if (ref.Offset > pool.size() || ref.Length > pool.size() - ref.Offset) Reader::Fail();
  return pool.substr(static_cast<std::size_t>(ref.Offset), static_cast<std::size_t>(ref.Length));
}

template <typename Item, typename Key>
const Item* LastAtOrBefore(const std::vector<Item>& items, std::uint32_t offset, Key key) {
  const auto after =
      std::upper_bound(items.begin(), items.end(), offset,
                       [&](std::uint32_t value, const Item& item) { return value < key(item); });
  // upper_bound finds the first item whose key is above offset; the one before it is the last at
  // or before offset, none when offset precedes them all.
  return after == items.begin() ? nullptr : &*(after - 1);
}

// The inlines that hold an offset, innermost first: one of depth 1, one of
// depth 2 (inside it), and so on while the unit has one; of two at one depth
// (damage) the later.
std::vector<const SymbolInline*> InlineChain(const SymbolUnit& unit, std::uint32_t offset) {
  std::vector<const SymbolInline*> holding;
  for (const SymbolInline& record : unit.Inlines) {
    if (record.Start > offset) break;
    // The unsigned difference is below Size only for Start <= offset < Start + Size.
    if (offset - record.Start < record.Size) holding.push_back(&record);
  }
  std::vector<const SymbolInline*> chain;
  for (std::uint32_t depth = 1;; ++depth) {
    // Searching from the back picks the later of two inlines at one depth, and inserting at the
    // front puts the deepest first. A depth with no inline ends the chain, so deeper ones are left
    // out.
    const auto found = std::find_if(holding.rbegin(), holding.rend(),
                                    [depth](const SymbolInline* r) { return r->Depth == depth; });
    if (found == holding.rend()) break;
    chain.insert(chain.begin(), *found);
  }
  return chain;
}

// What one unit says about an offset inside it.
std::vector<SymbolHit> FindInUnit(const SymbolUnit& unit, std::uint32_t offset) {
  SymbolHit place;
  place.UnitName = unit.Name;
  const SymbolLine* line =
      LastAtOrBefore(unit.Lines, offset, [](const SymbolLine& l) { return l.Address; });
  if (line != nullptr && line->Line != 0) {
    place.Line = line->Line;
    place.UnitName = unit.Files[line->File];
  }
  const SymbolRoutine* routine =
      LastAtOrBefore(unit.Routines, offset, [](const SymbolRoutine& r) { return r.Start; });
  // A routine that starts before the offset but ends at or before it does not hold it.
  if (routine != nullptr && offset - routine->Start >= routine->Size) routine = nullptr;
  // The line at the address belongs to the innermost routine; each routine
  // further out is at the line of its call of the one inside it.
  std::vector<SymbolHit> hits;
  // For an offset in inline B (depth 2) inside inline A (depth 1) inside routine R, the hits are B
  // at the address's line, A at B's call line, then R at A's call line.
  for (const SymbolInline* record : InlineChain(unit, offset)) {
    place.RoutineName = record->Name;
    place.FirstLine = record->FirstLine;
    hits.push_back(place);
    place.UnitName = unit.Files[record->CallFile];
    place.Line = record->CallLine;
  }
  place.RoutineName = routine != nullptr ? routine->Name : std::string();
  place.FirstLine = routine != nullptr ? routine->FirstLine : 0;
  hits.push_back(place);
  return hits;
}

SymbolUnit NamedUnit(const RawUnit& from, const std::string& pool) {
  SymbolUnit unit;
  unit.Name = NameFrom(pool, from.Name);
  unit.Start = from.Start;
  unit.Size = from.Size;
  for (const NameRef& file : from.Files) unit.Files.push_back(NameFrom(pool, file));
  for (const RawRoutine& routine : from.Routines) {
    unit.Routines.push_back(
        {routine.Start, routine.Size, NameFrom(pool, routine.Name), routine.FirstLine});
  }
  unit.Lines = from.Lines;
  for (const RawInline& record : from.Inlines) {
    unit.Inlines.push_back({record.Start, record.Size, record.Depth, NameFrom(pool, record.Name),
                            record.FirstLine, record.CallFile, record.CallLine});
  }
  return unit;
}

}  // namespace

std::string EncodeSymbolTable(const SymbolTable& table, const NameCipher& cipher) {
  Writer out;
  out.Number(kFormatVersion);
  out.Number(table.Units.size());
  std::uint32_t previous_start = 0;
  for (const SymbolUnit& unit : table.Units) {
    out.Name(unit.Name);
    // Deltas are unsigned, so units, routines, lines and inlines must each be in ascending order:
    // a descending one wraps to a delta that Add32 rejects on reading.
    out.Number(unit.Start - previous_start);
    previous_start = unit.Start;
    out.Number(unit.Size);
    out.Number(unit.Files.size());
    for (const std::string& file : unit.Files) out.Name(file);
    out.Number(unit.Routines.size());
    std::uint32_t start = unit.Start;
    for (const SymbolRoutine& routine : unit.Routines) {
      out.Number(routine.Start - start);
      start = routine.Start;
      out.Number(routine.Size);
      out.Name(routine.Name);
      out.Number(routine.FirstLine);
    }
    out.Number(unit.Lines.size());
    std::uint32_t address = unit.Start;
    std::int64_t line = 0;
    for (const SymbolLine& record : unit.Lines) {
      out.Number(record.Address - address);
      address = record.Address;
      // Line numbers can go back, so their steps are signed.
      out.Signed(static_cast<std::int64_t>(record.Line) - line);
      line = record.Line;
      out.Number(record.File);
    }
    out.Number(unit.Inlines.size());
    std::uint32_t inline_start = unit.Start;
    for (const SymbolInline& record : unit.Inlines) {
      out.Number(record.Start - inline_start);
      inline_start = record.Start;
      out.Number(record.Size);
      out.Number(record.Depth);
      out.Name(record.Name);
      out.Number(record.FirstLine);
      out.Number(record.CallFile);
      out.Number(record.CallLine);
    }
  }
  return out.Finish(cipher);
}

SymbolTable DecodeSymbolTable(std::string_view stored, const NameCipher& cipher) {
  // Every unit is read and named; damage anywhere throws rather than being skipped.
  return StoredSymbolTable(std::string(stored), cipher).DecodeAll();
}

// Every unit is read once to check the whole form and note where each lies;
// only their ranges are kept.
StoredSymbolTable::StoredSymbolTable(std::string stored, const NameCipher& cipher)
    : stored_(std::move(stored)), cipher_(cipher) {
  Reader in(stored_);
  version_ = in.Number();
  if (version_ != kFirstFormat && version_ != kFormatVersion) {
    throw ECrashBuildTimeData("Build-time data: unknown symbol table format.");
  }
  places_.resize(in.Count());
  std::uint32_t previous_start = 0;
  for (UnitPlace& place : places_) {
    // A unit's offset is how much of the input has been consumed when it begins.
    place.Offset = stored_.size() - in.Rest().size();
    place.PreviousStart = previous_start;
    // Names are only references here; they are checked against the pool when the unit is first
    // named.
    const RawUnit unit = ReadUnit(in, previous_start, version_);
    place.Start = previous_start = unit.Start;
    place.Size = unit.Size;
  }
  const std::size_t pool_size = in.Count();
  // The pool must end the input exactly; trailing or missing bytes fail.
  if (pool_size != in.Rest().size()) Reader::Fail();
  pool_offset_ = stored_.size() - pool_size;
  units_.resize(places_.size());
}

const SymbolUnit& StoredSymbolTable::Unit(std::size_t index) const {
  // The pool is deciphered on the first call only; when that fails, pool_ stays empty and the next
  // call tries again.
  if (!pool_) {
    // Under another password the pool deciphers to bytes that do not inflate.
    std::string pool = cipher_.Decipher(std::string_view(stored_).substr(pool_offset_));
    if (version_ != kFirstFormat)
      pool = InflateWhole(pool, kMaxNamePoolBytes, "the symbol table is damaged.");
    pool_ = std::move(pool);
  }
  std::optional<SymbolUnit>& unit = units_[index];
  if (!unit) {
    // Reread from the saved offset with the saved previous start, the same way the constructor
    // read it, since each start is a delta.
    Reader in(std::string_view(stored_).substr(places_[index].Offset));
    unit = NamedUnit(ReadUnit(in, places_[index].PreviousStart, version_), *pool_);
  }
  return *unit;
}

std::vector<SymbolHit> StoredSymbolTable::Find(std::uint32_t offset) const {
  const auto after =
      std::upper_bound(places_.begin(), places_.end(), offset,
                       [](std::uint32_t value, const UnitPlace& p) { return value < p.Start; });
  if (after == places_.begin()) return {};
  const auto index = static_cast<std::size_t>(after - places_.begin() - 1);
  // Units can leave gaps: an offset past the end of the unit before it names nothing.
  if (offset - places_[index].Start >= places_[index].Size) return {};
  // The range checks only read places_, fixed since construction, so they run before the lock,
  // which guards the pool and units filled on demand.
  std::lock_guard lock(lock_);
  try {
    return FindInUnit(Unit(index), offset);
  } catch (const ECrashBuildTimeData&) {
    return {};  // a unit whose names lie outside the pool, or a damaged pool, names nothing
  }
}

SymbolTable StoredSymbolTable::DecodeAll() const {
  SymbolTable table;
  table.Units.reserve(places_.size());
  std::lock_guard lock(lock_);
  // Unlike Find, errors are not caught here: a damaged pool or unit throws to the caller.
  for (std::size_t i = 0; i < places_.size(); ++i) table.Units.push_back(Unit(i));
  return table;
}

}  // namespace hv
