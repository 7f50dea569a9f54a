/*
 * Collects the address ranges of inlined calls from DWARF debugging information and names the
 * routine each one inlines. InfoReader walks .debug_info one unit at a time, decoding each entry
 * through the unit's abbreviation table with ReadValue. It records routines and enclosing scopes
 * by their .debug_info offset, and keeps each inlined call pending with its depth, call site and
 * ranges. Only when the whole unit has been read does Resolve name the pending calls, so a call
 * may refer to an entry that comes after it. The per-unit maps are then cleared, so names are
 * found only within the same unit.
 */
#include "tools/cldata/dwarf_inlines.h"

#include <unordered_map>

#include "base/path_text.h"
#include "tools/cldata/dwarf_lines.h"

namespace cldata {
namespace {

constexpr const char* kPart = "debugging information entry";

// DW_TAG values.
constexpr std::uint64_t kTagClass = 0x02;
constexpr std::uint64_t kTagStructure = 0x13;
constexpr std::uint64_t kTagUnion = 0x17;
constexpr std::uint64_t kTagInlinedSubroutine = 0x1d;
constexpr std::uint64_t kTagSubprogram = 0x2e;
constexpr std::uint64_t kTagNamespace = 0x39;

// DW_AT values.
constexpr std::uint64_t kAtName = 0x03;
constexpr std::uint64_t kAtStmtList = 0x10;
constexpr std::uint64_t kAtLowPc = 0x11;
constexpr std::uint64_t kAtHighPc = 0x12;
constexpr std::uint64_t kAtAbstractOrigin = 0x31;
constexpr std::uint64_t kAtDeclLine = 0x3b;
constexpr std::uint64_t kAtCompletes = 0x47;  // the declaration a definition completes
constexpr std::uint64_t kAtRanges = 0x55;
constexpr std::uint64_t kAtCallFile = 0x58;
constexpr std::uint64_t kAtCallLine = 0x59;
constexpr std::uint64_t kAtLinkageName = 0x6e;
constexpr std::uint64_t kAtStrOffsetsBase = 0x72;
constexpr std::uint64_t kAtAddrBase = 0x73;
constexpr std::uint64_t kAtRnglistsBase = 0x74;
constexpr std::uint64_t kAtMipsLinkageName = 0x2007;

// DW_FORM values.
enum Form : std::uint64_t {
  kAddr = 0x01,
  kBlock2 = 0x03,
  kBlock4 = 0x04,
  kData2 = 0x05,
  kData4 = 0x06,
  kData8 = 0x07,
  kString = 0x08,
  kBlock = 0x09,
  kBlock1 = 0x0a,
  kData1 = 0x0b,
  kFlag = 0x0c,
  kSdata = 0x0d,
  kStrp = 0x0e,
  kUdata = 0x0f,
  kRefAddr = 0x10,
  kRef1 = 0x11,
  kRef2 = 0x12,
  kRef4 = 0x13,
  kRef8 = 0x14,
  kRefUdata = 0x15,
  kIndirect = 0x16,
  kSecOffset = 0x17,
  kExprloc = 0x18,
  kFlagPresent = 0x19,
  kStrx = 0x1a,
  kAddrx = 0x1b,
  kRefSup4 = 0x1c,
  kStrpSup = 0x1d,
  kData16 = 0x1e,
  kLineStrp = 0x1f,
  kRefSig8 = 0x20,
  kImplicitConst = 0x21,
  kLoclistx = 0x22,
  kRnglistx = 0x23,
  kRefSup8 = 0x24,
  kStrx1 = 0x25,
  kStrx2 = 0x26,
  kStrx3 = 0x27,
  kStrx4 = 0x28,
  kAddrx1 = 0x29,
  kAddrx2 = 0x2a,
  kAddrx3 = 0x2b,
  kAddrx4 = 0x2c,
  kGnuAddrIndex = 0x1f01,
  kGnuStrIndex = 0x1f02,
  kGnuRefAlt = 0x1f20,
  kGnuStrpAlt = 0x1f21,
};

// DW_UT values of the units that hold code.
constexpr std::uint64_t kUnitCompile = 0x01;
constexpr std::uint64_t kUnitPartial = 0x03;

// One attribute of an abbreviation. ImplicitConst holds the value that DW_FORM_implicit_const
// stores in the abbreviation table itself, since the entries carry no bytes for it.
struct AttributeLayout {
  std::uint64_t Name = 0;
  std::uint64_t Form = 0;
  std::int64_t ImplicitConst = 0;
};

struct Abbreviation {
  std::uint64_t Tag = 0;
  bool HasChildren = false;
  std::vector<AttributeLayout> Attributes;
};

using AbbreviationTable = std::unordered_map<std::uint64_t, Abbreviation>;

// Reads from the given offset until a code of 0. A code defined twice keeps its later definition,
// because its attribute list is cleared before it is refilled. Each attribute list ends with a
// pair of zeros.
AbbreviationTable ReadAbbreviations(std::string_view section, std::uint64_t offset) {
  if (offset >= section.size())
    throw EDwarfFormat("An abbreviation table lies outside its section.");
  DwarfCursor in(section.substr(static_cast<std::size_t>(offset)), "abbreviation table");
  AbbreviationTable table;
  for (std::uint64_t code = in.Unsigned(); code != 0; code = in.Unsigned()) {
    Abbreviation& abbreviation = table[code];
    abbreviation.Tag = in.Unsigned();
    abbreviation.HasChildren = in.Fixed(1) != 0;
    abbreviation.Attributes.clear();
    for (;;) {
      AttributeLayout layout;
      layout.Name = in.Unsigned();
      layout.Form = in.Unsigned();
      if (layout.Name == 0 && layout.Form == 0) break;
      if (layout.Form == kImplicitConst) layout.ImplicitConst = in.Signed();
      abbreviation.Attributes.push_back(layout);
    }
  }
  return table;
}

// One attribute's value as its form gives it; what it means (an address, a
// string, an index) is the form's to say.
struct Value {
  std::uint64_t Form = 0;
  std::uint64_t Number = 0;
  std::string_view Text;  // of DW_FORM_string
  // Present tells an attribute the entry lacks from one whose value is 0. Forms that are only
  // skipped (blocks, expressions, 16-byte data) leave Number at 0.
  bool Present = false;
};

// Offset is where the unit's initial length starts, which unit-relative references count from. End
// is the offset just past the unit's last byte.
struct UnitHeader {
  std::uint64_t Offset = 0;  // of the unit in .debug_info
  std::uint64_t End = 0;
  int Version = 0;
  int AddressSize = 4;
  int OffsetSize = 4;
  // From the unit's own entry.
  std::uint64_t StrOffsetsBase = 0;
  std::uint64_t AddrBase = 0;
  std::uint64_t RnglistsBase = 0;
  std::uint64_t BaseAddress = 0;
  // File names of the unit's line table, indexed by DW_AT_call_file.
  std::vector<std::string> Files;
};

// Reads exactly the bytes the form takes, so the cursor lands on the next attribute even when Slot
// will discard this one. An unknown form fails the read because its size cannot be known.
Value ReadValue(DwarfCursor& in, const AttributeLayout& layout, const UnitHeader& unit) {
  Value value;
  value.Present = true;
  value.Form = layout.Form;
  // An indirect form names the form in the data; one level is all that
  // makes sense, a chain of them is damage.
  if (value.Form == kIndirect) {
    value.Form = in.Unsigned();
    if (value.Form == kIndirect || value.Form == kImplicitConst)
      in.Fail("has an indirect form that leads nowhere.");
  }
  switch (value.Form) {
    case kAddr: value.Number = in.Fixed(unit.AddressSize); break;
    case kData1:
    case kRef1:
    case kFlag:
    case kStrx1:
    case kAddrx1: value.Number = in.Fixed(1); break;
    case kData2:
    case kRef2:
    case kStrx2:
    case kAddrx2: value.Number = in.Fixed(2); break;
    case kStrx3:
    case kAddrx3: value.Number = in.Fixed(3); break;
    case kData4:
    case kRef4:
    case kRefSup4:
    case kStrx4:
    case kAddrx4: value.Number = in.Fixed(4); break;
    case kData8:
    case kRef8:
    case kRefSig8:
    case kRefSup8: value.Number = in.Fixed(8); break;
    case kData16: in.Take(16); break;
    case kSdata: value.Number = static_cast<std::uint64_t>(in.Signed()); break;
    case kUdata:
    case kRefUdata:
    case kStrx:
    case kAddrx:
    case kLoclistx:
    case kRnglistx:
    case kGnuAddrIndex:
    case kGnuStrIndex: value.Number = in.Unsigned(); break;
    case kStrp:
    case kLineStrp:
    case kSecOffset:
    case kStrpSup:
    case kGnuRefAlt:
    case kGnuStrpAlt: value.Number = in.Fixed(unit.OffsetSize); break;
    // Version 2 gave DW_FORM_ref_addr the size of an address.
    case kRefAddr:
      value.Number = in.Fixed(unit.Version <= 2 ? unit.AddressSize : unit.OffsetSize);
      break;
    case kString: value.Text = in.String(); break;
    case kBlock1: in.Take(in.Fixed(1)); break;
    case kBlock2: in.Take(in.Fixed(2)); break;
    case kBlock4: in.Take(in.Fixed(4)); break;
    case kBlock:
    case kExprloc: in.Take(in.Unsigned()); break;
    case kFlagPresent: value.Number = 1; break;
    case kImplicitConst: value.Number = static_cast<std::uint64_t>(layout.ImplicitConst); break;
    default: in.Fail("uses a form this tool does not read.");
  }
  return value;
}

// The attributes of an entry that this reader uses.
struct Entry {
  std::uint64_t Offset = 0;
  std::uint64_t Tag = 0;
  bool HasChildren = false;
  Value Name, LinkageName, LowPc, HighPc, Ranges, Origin, Completes, DeclLine, CallFile, CallLine,
      StmtList, StrOffsetsBase, AddrBase, RnglistsBase;
};

// Returns the field that keeps an attribute, or null for one this reader ignores.
// DW_AT_linkage_name and DW_AT_MIPS_linkage_name share one field, so whichever comes later in the
// entry wins.
Value* Slot(Entry& entry, std::uint64_t attribute) {
  switch (attribute) {
    case kAtName: return &entry.Name;
    case kAtLinkageName:
    case kAtMipsLinkageName: return &entry.LinkageName;
    case kAtLowPc: return &entry.LowPc;
    case kAtHighPc: return &entry.HighPc;
    case kAtRanges: return &entry.Ranges;
    case kAtAbstractOrigin: return &entry.Origin;
    case kAtCompletes: return &entry.Completes;
    case kAtDeclLine: return &entry.DeclLine;
    case kAtCallFile: return &entry.CallFile;
    case kAtCallLine: return &entry.CallLine;
    case kAtStmtList: return &entry.StmtList;
    case kAtStrOffsetsBase: return &entry.StrOffsetsBase;
    case kAtAddrBase: return &entry.AddrBase;
    case kAtRnglistsBase: return &entry.RnglistsBase;
    default: return nullptr;
  }
}

// The constant-class forms. Call file, call line and declaration line are read only in these
// forms, and a DW_AT_high_pc in one of them is a length rather than an address.
bool IsConstant(const Value& value) {
  switch (value.Form) {
    case kData1:
    case kData2:
    case kData4:
    case kData8:
    case kSdata:
    case kUdata:
    case kImplicitConst: return true;
    default: return false;
  }
}

// The routine an inlined call or a definition refers to: what a name is
// found through.
struct RoutineFacts {
  std::string_view Name;
  std::string_view LinkageName;
  std::uint64_t Refers = 0;  // abstract origin or the declaration it completes; 0 when none
  std::uint32_t DeclLine = 0;
  std::uint64_t Parent = 0;  // the entry it is a child of
};

// A namespace, class, structure or union: the scope of a routine whose
// entries give no linkage name.
struct ScopeFacts {
  std::string_view Name;
  bool IsNamespace = false;
  std::uint64_t Parent = 0;
};

// An inlined call that has been read but not yet named. Origin is the .debug_info offset of its
// abstract origin, or 0. Ranges are half-open [begin, end) address pairs.
struct PendingCall {
  std::uint64_t Origin = 0;
  std::uint32_t Depth = 0;
  std::string CallFile;
  std::uint32_t CallLine = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> Ranges;
};

class InfoReader {
 public:
  explicit InfoReader(const DwarfSections& sections) : sections_(sections) {}

  // Each unit's body gets its own cursor, so a unit that ReadUnit leaves early, such as a type
  // unit, does not shift the next one. unit.Offset is taken before the initial length is read, so
  // it is the unit's first byte.
  std::vector<InlinedRange> Run() {
    DwarfCursor in(sections_.Info, "unit of debugging information");
    while (!in.AtEnd()) {
      UnitHeader unit;
      unit.Offset = sections_.Info.size() - in.Left();
      const std::uint64_t length = in.InitialLength(unit.OffsetSize);
      unit.End = sections_.Info.size() - in.Left() + length;
      DwarfCursor body(in.Take(length), kPart);
      ReadUnit(unit, body);
      // Names are found within their unit, as g++ refers to them.
      Resolve();
      routines_.clear();
      scopes_.clear();
      calls_.clear();
    }
    return std::move(ranges_);
  }

 private:
  // Version 5 puts the unit type and address size before the abbreviation offset; earlier versions
  // put the offset first and the address size after it.
  void ReadUnit(UnitHeader& unit, DwarfCursor& in) {
    unit.Version = static_cast<int>(in.Fixed(2));
    if (unit.Version < 2 || unit.Version > 5) in.Fail("has an unknown DWARF version.");
    std::uint64_t abbreviations = 0;
    if (unit.Version >= 5) {
      const std::uint64_t type = in.Fixed(1);
      unit.AddressSize = static_cast<int>(in.Fixed(1));
      abbreviations = in.Fixed(unit.OffsetSize);
      if (type != kUnitCompile && type != kUnitPartial)
        return;  // type and split units hold no code
    } else {
      abbreviations = in.Fixed(unit.OffsetSize);
      unit.AddressSize = static_cast<int>(in.Fixed(1));
    }
    if (unit.AddressSize != 4 && unit.AddressSize != 8) in.Fail("has an unknown address size.");
    const AbbreviationTable table = ReadAbbreviations(sections_.Abbrev, abbreviations);
    // Inline depth of the entries at each level of the tree: children of an
    // inlined call are one deeper, children of a routine start again.
    std::vector<std::uint32_t> depths;
    // Offsets of the entries whose children are being read. The top is the parent of the next
    // entry, and the parent is 0 at the unit's top level.
    std::vector<std::uint64_t> parents;
    bool first = true;
    while (!in.AtEnd()) {
      Entry entry;
      // The absolute offset in .debug_info: End minus the bytes of the body still unread.
      entry.Offset = unit.End - in.Left();
      const std::uint64_t code = in.Unsigned();
      // A null entry closes the children of the latest entry that had them, popping one level from
      // both stacks.
      if (code == 0) {
        if (!depths.empty()) depths.pop_back();
        if (!parents.empty()) parents.pop_back();
        continue;
      }
      const auto found = table.find(code);
      if (found == table.end()) in.Fail("names an abbreviation that does not exist.");
      entry.Tag = found->second.Tag;
      entry.HasChildren = found->second.HasChildren;
      for (const AttributeLayout& layout : found->second.Attributes) {
        const Value value = ReadValue(in, layout, unit);
        // Every attribute is read, whether or not it is kept, to keep the cursor aligned.
        if (Value* slot = Slot(entry, layout.Name)) *slot = value;
      }
      // The first entry is the unit's own. Its bases and file list must be set before any later
      // entry looks up an indexed string, address or call file.
      if (first) {
        UnitBases(unit, entry);
        first = false;
      }
      const std::uint32_t depth = depths.empty() ? 0 : depths.back();
      const std::uint64_t parent = parents.empty() ? 0 : parents.back();
      std::uint32_t children_depth = depth;
      // For example, an inlined call directly inside a subprogram gets depth 1, and a call inlined
      // within that one gets depth 2. Any subprogram resets its children to 0.
      switch (entry.Tag) {
        case kTagSubprogram:
          Note(unit, entry, parent);
          children_depth = 0;
          break;
        case kTagInlinedSubroutine:
          children_depth = depth + 1;
          Call(unit, entry, children_depth);
          break;
        case kTagNamespace:
        case kTagClass:
        case kTagStructure:
        case kTagUnion:
          // An unnamed scope is still kept, with an empty name, so that Scope can walk through it
          // to its parents.
          scopes_[entry.Offset] = {
              entry.Name.Present ? String(unit, entry.Name) : std::string_view(),
              entry.Tag == kTagNamespace, parent};
          break;
        default: break;
      }
      // Only entries with children push a level, and each pushed level is matched by the null
      // entry that ends those children.
      if (entry.HasChildren) {
        depths.push_back(children_depth);
        parents.push_back(entry.Offset);
      }
    }
  }

  // The unit's own entry gives the bases its other entries' indices count
  // from, its line table (the files calls name) and the base of its ranges.
  void UnitBases(UnitHeader& unit, const Entry& entry) {
    if (entry.StrOffsetsBase.Present) unit.StrOffsetsBase = entry.StrOffsetsBase.Number;
    if (entry.AddrBase.Present) unit.AddrBase = entry.AddrBase.Number;
    if (entry.RnglistsBase.Present) unit.RnglistsBase = entry.RnglistsBase.Number;
    if (entry.LowPc.Present) unit.BaseAddress = Address(unit, entry.LowPc);
    if (entry.StmtList.Present) unit.Files = LineTableFiles(sections_, entry.StmtList.Number);
  }

  // Unit-relative forms add the unit's start, so every result is a .debug_info offset comparable
  // with Entry::Offset; DW_FORM_ref_addr is one already. A result of 0 means no reference, which
  // ends Name's walk.
  std::uint64_t Reference(const UnitHeader& unit, const Value& value) const {
    switch (value.Form) {
      case kRef1:
      case kRef2:
      case kRef4:
      case kRef8:
      case kRefUdata: return unit.Offset + value.Number;
      case kRefAddr: return value.Number;
      default: return 0;  // in another file (supplementary, type units): no name from there
    }
  }

  // Reads the size-byte entry at base + index × size of an offset or address table. Base and index
  // are checked against the section before the offset is formed.
  std::uint64_t Indexed(std::string_view section, std::uint64_t base, std::uint64_t index,
                        int size) const {
    if (base > section.size() || index > (section.size() - base) / static_cast<unsigned>(size))
      throw EDwarfFormat("An index points outside its section.");
    DwarfCursor in(
        section.substr(static_cast<std::size_t>(base + index * static_cast<unsigned>(size))),
        "index table");
    return in.Fixed(size);
  }

  // DW_FORM_addrx and its kin index .debug_addr from the unit's DW_AT_addr_base; every other form
  // holds the address itself.
  std::uint64_t Address(const UnitHeader& unit, const Value& value) const {
    switch (value.Form) {
      case kAddrx:
      case kAddrx1:
      case kAddrx2:
      case kAddrx3:
      case kAddrx4:
      case kGnuAddrIndex:
        return Indexed(sections_.Addr, unit.AddrBase, value.Number, unit.AddressSize);
      default: return value.Number;
    }
  }

  // Indexed string forms go through .debug_str_offsets, starting at DW_AT_str_offsets_base, to an
  // offset in .debug_str. Any other form gives an empty name, which Name passes over.
  std::string_view String(const UnitHeader& unit, const Value& value) const {
    switch (value.Form) {
      case kString: return value.Text;
      case kStrp: return StringAt(sections_.Str, value.Number);
      case kLineStrp: return StringAt(sections_.LineStr, value.Number);
      case kStrx:
      case kStrx1:
      case kStrx2:
      case kStrx3:
      case kStrx4:
      case kGnuStrIndex:
        return StringAt(sections_.Str, Indexed(sections_.StrOffsets, unit.StrOffsetsBase,
                                               value.Number, unit.OffsetSize));
      default: return {};  // in a supplementary file
    }
  }

  // Records a subprogram under its offset. DW_AT_specification is followed in preference to
  // DW_AT_abstract_origin. Out-of-line definitions and abstract instances both land here, so Name
  // can hop from one to the next.
  void Note(const UnitHeader& unit, const Entry& entry, std::uint64_t parent) {
    RoutineFacts facts;
    facts.Parent = parent;
    if (entry.Name.Present) facts.Name = String(unit, entry.Name);
    if (entry.LinkageName.Present) facts.LinkageName = String(unit, entry.LinkageName);
    if (entry.Completes.Present)
      facts.Refers = Reference(unit, entry.Completes);
    else if (entry.Origin.Present)
      facts.Refers = Reference(unit, entry.Origin);
    if (IsConstant(entry.DeclLine))
      facts.DeclLine = static_cast<std::uint32_t>(entry.DeclLine.Number);
    routines_[entry.Offset] = facts;
  }

  // A call is kept only if it has at least one non-empty range. A call file outside the line table
  // leaves CallFile empty instead of failing.
  void Call(const UnitHeader& unit, const Entry& entry, std::uint32_t depth) {
    PendingCall call;
    call.Origin = entry.Origin.Present ? Reference(unit, entry.Origin) : 0;
    call.Depth = depth;
    if (IsConstant(entry.CallFile) && entry.CallFile.Number < unit.Files.size())
      call.CallFile = unit.Files[static_cast<std::size_t>(entry.CallFile.Number)];
    if (IsConstant(entry.CallLine))
      call.CallLine = static_cast<std::uint32_t>(entry.CallLine.Number);
    if (entry.LowPc.Present && entry.HighPc.Present) {
      const std::uint64_t low = Address(unit, entry.LowPc);
      // A constant high_pc is a length: low 0x1000 with a high of 0x40 gives [0x1000, 0x1040).
      const std::uint64_t high =
          IsConstant(entry.HighPc) ? low + entry.HighPc.Number : Address(unit, entry.HighPc);
      if (high > low) call.Ranges.emplace_back(low, high);
    } else if (entry.Ranges.Present) {
      call.Ranges =
          unit.Version >= 5 ? RangeList(unit, entry.Ranges) : OldRangeList(unit, entry.Ranges);
    }
    if (!call.Ranges.empty()) calls_.push_back(std::move(call));
  }

  // .debug_ranges (up to version 4): pairs from the unit's base, a pair of
  // zeros at the end, a first address of all ones choosing a new base.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> OldRangeList(const UnitHeader& unit,
                                                                    const Value& value) const {
    if (value.Number >= sections_.Ranges.size())
      throw EDwarfFormat("A range list lies outside its section.");
    DwarfCursor in(sections_.Ranges.substr(static_cast<std::size_t>(value.Number)), "range list");
    // Example with 4-byte addresses and a unit base of 0x400000. The pair (0x10, 0x30) gives
    // [0x400010, 0x400030). The pair (0xFFFFFFFF, 0x500000) sets the base to 0x500000 for the
    // pairs after it. A pair whose end is not past its begin is dropped.
    const std::uint64_t all_ones = unit.AddressSize == 8 ? ~std::uint64_t{0} : 0xFFFFFFFFu;
    std::uint64_t base = unit.BaseAddress;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    for (;;) {
      const std::uint64_t begin = in.Fixed(unit.AddressSize);
      const std::uint64_t end = in.Fixed(unit.AddressSize);
      if (begin == 0 && end == 0) return ranges;
      if (begin == all_ones) {
        base = end;
      } else if (end > begin) {
        ranges.emplace_back(base + begin, base + end);
      }
    }
  }

  // .debug_rnglists (version 5), reached by offset or by index.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> RangeList(const UnitHeader& unit,
                                                                 const Value& value) const {
    // With DW_FORM_rnglistx the index picks an entry of the offsets table at DW_AT_rnglists_base,
    // and that entry is itself relative to the same base. Other forms are direct section offsets.
    std::uint64_t offset = value.Number;
    if (value.Form == kRnglistx)
      offset = unit.RnglistsBase +
               Indexed(sections_.RngLists, unit.RnglistsBase, value.Number, unit.OffsetSize);
    if (offset >= sections_.RngLists.size())
      throw EDwarfFormat("A range list lies outside its section.");
    DwarfCursor in(sections_.RngLists.substr(static_cast<std::size_t>(offset)), "range list");
    // offset_pair entries count from the unit's base address until a base_address or base_addressx
    // entry replaces it.
    std::uint64_t base = unit.BaseAddress;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    const auto add = [&ranges](std::uint64_t begin, std::uint64_t end) {
      if (end > begin) ranges.emplace_back(begin, end);
    };
    const auto indexed = [&](std::uint64_t index) {
      return Indexed(sections_.Addr, unit.AddrBase, index, unit.AddressSize);
    };
    for (;;) {
      switch (in.Fixed(1)) {
        case 0: return ranges;                         // end_of_list
        case 1: base = indexed(in.Unsigned()); break;  // base_addressx
        case 2: {                                      // startx_endx
          const std::uint64_t begin = indexed(in.Unsigned());
          add(begin, indexed(in.Unsigned()));
          break;
        }
        case 3: {  // startx_length
          const std::uint64_t begin = indexed(in.Unsigned());
          add(begin, begin + in.Unsigned());
          break;
        }
        case 4: {  // offset_pair
          const std::uint64_t begin = in.Unsigned();
          add(base + begin, base + in.Unsigned());
          break;
        }
        case 5: base = in.Fixed(unit.AddressSize); break;  // base_address
        case 6: {                                          // start_end
          const std::uint64_t begin = in.Fixed(unit.AddressSize);
          add(begin, in.Fixed(unit.AddressSize));
          break;
        }
        case 7: {  // start_length
          const std::uint64_t begin = in.Fixed(unit.AddressSize);
          add(begin, begin + in.Unsigned());
          break;
        }
        default: in.Fail("has an entry of an unknown kind.");
      }
    }
  }

  // Follows the origin and the declaration completed to the first linkage name
  // (the same name the symbol table has). Without one (g++ gives none to
  // members of classes in an anonymous namespace) the plain name is taken
  // with the namespaces and classes around the entry that gives it; a C
  // routine has only its plain name. The chain is short in any sound file:
  // a longer one is a loop.
  void Name(const PendingCall& call, InlinedRange& range) const {
    // For example, a call's origin may be an abstract instance that completes a declaration. The
    // first hop may give only a declaration line, and the second a linkage name that ends the
    // walk. FirstLine comes from the first entry along the chain with a nonzero declaration line.
    std::uint64_t at = call.Origin;
    const RoutineFacts* named = nullptr;
    for (int hop = 0; hop < 16 && at != 0; ++hop) {
      const auto found = routines_.find(at);
      if (found == routines_.end()) break;
      const RoutineFacts& facts = found->second;
      if (range.FirstLine == 0) range.FirstLine = facts.DeclLine;
      if (!facts.LinkageName.empty()) {
        range.Name = std::string(facts.LinkageName);
        return;
      }
      // The first plain name is kept in case no linkage name turns up. Its scope is then taken
      // from the parent of the entry that gave it, not from the parent of the call's origin.
      if (named == nullptr && !facts.Name.empty()) named = &facts;
      at = facts.Refers;
    }
    if (named == nullptr) return;
    range.Name = std::string(named->Name);
    range.Scope = Scope(named->Parent);
  }

  // "hv::(anonymous namespace)::InstallationRun", as the demangler writes
  // scopes; empty at the unit's top.
  std::string Scope(std::uint64_t at) const {
    // Walks outward, putting each name in front. Namespace hv holding an anonymous namespace
    // holding class Widget gives "hv::(anonymous namespace)::Widget". An unnamed class adds
    // nothing, and the walk stops at any entry that is not a recorded scope, such as a routine.
    std::string scope;
    for (int hop = 0; hop < 64; ++hop) {
      const auto found = scopes_.find(at);
      if (found == scopes_.end()) break;
      const ScopeFacts& facts = found->second;
      const std::string_view name =
          !facts.Name.empty() || !facts.IsNamespace ? facts.Name : "(anonymous namespace)";
      if (!name.empty())
        scope = scope.empty() ? std::string(name) : std::string(name) + "::" + scope;
      at = facts.Parent;
    }
    return scope;
  }

  // Calls for which no name was found are dropped. A call with several ranges gives one
  // InlinedRange per range, each with the same name, depth and call site.
  void Resolve() {
    for (const PendingCall& call : calls_) {
      InlinedRange named;
      named.Depth = call.Depth;
      named.CallFile = call.CallFile;
      named.CallLine = call.CallLine;
      Name(call, named);
      if (named.Name.empty()) continue;
      for (const auto& [start, end] : call.Ranges) {
        InlinedRange range = named;
        range.Start = start;
        range.End = end;
        ranges_.push_back(std::move(range));
      }
    }
  }

  // Held by reference: the sections must outlive the reader, and the string views kept in
  // routines_ and scopes_ point into them.
  const DwarfSections& sections_;
  // Keyed by .debug_info offset, the value Reference returns; cleared after each unit.
  std::unordered_map<std::uint64_t, RoutineFacts> routines_;
  std::unordered_map<std::uint64_t, ScopeFacts> scopes_;
  std::vector<PendingCall> calls_;
  // The result for all units together, moved out by Run.
  std::vector<InlinedRange> ranges_;
};

}  // namespace

// A fresh reader for each call, so no state carries over between calls.
std::vector<InlinedRange> ReadInlinedRanges(const DwarfSections& sections) {
  return InfoReader(sections).Run();
}

}  // namespace cldata
