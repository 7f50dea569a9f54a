#include "crashreport/callstack/symbol_table.h"

#include <algorithm>
#include <map>

namespace hv {
namespace {

constexpr std::uint32_t kFormatVersion = 1;

class Writer {
 public:
  void Number(std::uint64_t value) {
    do {
      std::uint8_t byte = value & 0x7F;
      value >>= 7;
      if (value != 0) byte |= 0x80;
      out_ += static_cast<char>(byte);
    } while (value != 0);
  }
  void Signed(std::int64_t value) {
    Number((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
  }
  void Name(const std::string& name) {
    auto found = names_.find(name);
    if (found == names_.end()) {
      found = names_.emplace(name, pool_.size()).first;
      pool_ += name;
    }
    Number(found->second);
    Number(name.size());
  }
  std::string Finish(const NameCipher& cipher) {
    Number(pool_.size());
    return out_ + cipher.Encipher(pool_);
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
    if (count > in_.size()) Fail();
    return static_cast<std::size_t>(count);
  }
  NameRef Name() { return {Number(), Number()}; }
  std::string_view Rest() const { return in_; }

  [[noreturn]] static void Fail() {
    throw ECrashBuildTimeData("Build-time data: the symbol table is damaged.");
  }

 private:
  std::string_view in_;
};

std::uint32_t Add32(std::uint64_t base, std::uint64_t step) {
  if (base + step > 0xFFFFFFFFu) Reader::Fail();
  return static_cast<std::uint32_t>(base + step);
}

// The table's structure with names still as references: the pool comes last.
struct RawRoutine {
  std::uint32_t Start, Size, FirstLine;
  NameRef Name;
};
struct RawUnit {
  NameRef Name;
  std::uint32_t Start, Size;
  std::vector<NameRef> Files;
  std::vector<RawRoutine> Routines;
  std::vector<SymbolLine> Lines;
};

RawUnit ReadUnit(Reader& in, std::uint32_t previous_start) {
  RawUnit unit;
  unit.Name = in.Name();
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
    line += in.Signed();
    if (line < 0 || line > 0xFFFFFFFF) Reader::Fail();
    record.Line = static_cast<std::uint32_t>(line);
    record.File = in.Number32();
    if (record.File >= unit.Files.size()) Reader::Fail();
  }
  return unit;
}

std::string NameFrom(const std::string& pool, const NameRef& ref) {
  if (ref.Offset > pool.size() || ref.Length > pool.size() - ref.Offset) Reader::Fail();
  return pool.substr(static_cast<std::size_t>(ref.Offset), static_cast<std::size_t>(ref.Length));
}

template <typename Item, typename Key>
const Item* LastAtOrBefore(const std::vector<Item>& items, std::uint32_t offset, Key key) {
  const auto after =
      std::upper_bound(items.begin(), items.end(), offset,
                       [&](std::uint32_t value, const Item& item) { return value < key(item); });
  return after == items.begin() ? nullptr : &*(after - 1);
}

// What one unit says about an offset inside it.
SymbolHit FindInUnit(const SymbolUnit& unit, std::uint32_t offset) {
  SymbolHit hit;
  hit.UnitName = unit.Name;
  const SymbolRoutine* routine =
      LastAtOrBefore(unit.Routines, offset, [](const SymbolRoutine& r) { return r.Start; });
  if (routine != nullptr && offset - routine->Start < routine->Size) {
    hit.RoutineName = routine->Name;
    hit.FirstLine = routine->FirstLine;
  }
  const SymbolLine* line =
      LastAtOrBefore(unit.Lines, offset, [](const SymbolLine& l) { return l.Address; });
  if (line != nullptr && line->Line != 0) {
    hit.Line = line->Line;
    hit.UnitName = unit.Files[line->File];
  }
  return hit;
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
      out.Signed(static_cast<std::int64_t>(record.Line) - line);
      line = record.Line;
      out.Number(record.File);
    }
  }
  return out.Finish(cipher);
}

SymbolTable DecodeSymbolTable(std::string_view stored, const NameCipher& cipher) {
  return StoredSymbolTable(std::string(stored), cipher).DecodeAll();
}

// Every unit is read once to check the whole form and note where each lies;
// only their ranges are kept.
StoredSymbolTable::StoredSymbolTable(std::string stored, const NameCipher& cipher)
    : stored_(std::move(stored)), cipher_(cipher) {
  Reader in(stored_);
  if (in.Number() != kFormatVersion) {
    throw ECrashBuildTimeData("Build-time data: unknown symbol table format.");
  }
  places_.resize(in.Count());
  std::uint32_t previous_start = 0;
  for (UnitPlace& place : places_) {
    place.Offset = stored_.size() - in.Rest().size();
    place.PreviousStart = previous_start;
    const RawUnit unit = ReadUnit(in, previous_start);
    place.Start = previous_start = unit.Start;
    place.Size = unit.Size;
  }
  const std::size_t pool_size = in.Count();
  if (pool_size != in.Rest().size()) Reader::Fail();
  pool_offset_ = stored_.size() - pool_size;
  units_.resize(places_.size());
}

const SymbolUnit& StoredSymbolTable::Unit(std::size_t index) const {
  if (!pool_) pool_ = cipher_.Decipher(std::string_view(stored_).substr(pool_offset_));
  std::optional<SymbolUnit>& unit = units_[index];
  if (!unit) {
    Reader in(std::string_view(stored_).substr(places_[index].Offset));
    unit = NamedUnit(ReadUnit(in, places_[index].PreviousStart), *pool_);
  }
  return *unit;
}

std::optional<SymbolHit> StoredSymbolTable::Find(std::uint32_t offset) const {
  const auto after =
      std::upper_bound(places_.begin(), places_.end(), offset,
                       [](std::uint32_t value, const UnitPlace& p) { return value < p.Start; });
  if (after == places_.begin()) return std::nullopt;
  const auto index = static_cast<std::size_t>(after - places_.begin() - 1);
  if (offset - places_[index].Start >= places_[index].Size) return std::nullopt;
  std::lock_guard lock(lock_);
  try {
    return FindInUnit(Unit(index), offset);
  } catch (const ECrashBuildTimeData&) {
    return std::nullopt;  // a unit whose names lie outside the pool names nothing
  }
}

SymbolTable StoredSymbolTable::DecodeAll() const {
  SymbolTable table;
  table.Units.reserve(places_.size());
  std::lock_guard lock(lock_);
  for (std::size_t i = 0; i < places_.size(); ++i) table.Units.push_back(Unit(i));
  return table;
}

}  // namespace hv
