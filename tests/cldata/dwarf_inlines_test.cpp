// The inlined calls cldata reads from DWARF debugging information, on
// sections written here byte by byte the way g++ 12 writes them (DWARF 5,
// with DWARF 4's range lists too), and what the symbol table makes of them.
#include "tools/cldata/dwarf_inlines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/cldata/dwarf_lines.h"
#include "tools/cldata/symbol_collection.h"

namespace cldata {
namespace {

class Bytes {
 public:
  Bytes& U8(std::uint64_t v) { return Fixed(v, 1); }
  Bytes& U16(std::uint64_t v) { return Fixed(v, 2); }
  Bytes& U32(std::uint64_t v) { return Fixed(v, 4); }
  Bytes& U64(std::uint64_t v) { return Fixed(v, 8); }
  Bytes& Fixed(std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) text_ += static_cast<char>((v >> (8 * i)) & 0xFF);
    return *this;
  }
  Bytes& Uleb(std::uint64_t v) {
    do {
      std::uint8_t byte = v & 0x7F;
      v >>= 7;
      if (v != 0) byte |= 0x80;
      text_ += static_cast<char>(byte);
    } while (v != 0);
    return *this;
  }
  Bytes& Sleb(std::int64_t v) {
    for (;;) {
      const std::uint8_t byte = v & 0x7F;
      v >>= 7;
      if ((v == 0 && (byte & 0x40) == 0) || (v == -1 && (byte & 0x40) != 0)) {
        text_ += static_cast<char>(byte);
        return *this;
      }
      text_ += static_cast<char>(byte | 0x80);
    }
  }
  Bytes& Str(const std::string& s) {
    text_ += s;
    text_ += '\0';
    return *this;
  }
  std::size_t Size() const { return text_.size(); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// A unit: its length (4 bytes), then its bytes.
std::string WithLength(const std::string& body) {
  Bytes length;
  length.U32(body.size());
  return length.Text() + body;
}

constexpr std::uint64_t kCuBase = 0x401000;

// A version 4 line table naming the files a.cpp (1) and b.h (2), with the
// program given.
std::string LineTable(const std::string& program = {}) {
  Bytes header;
  header.U8(1).U8(1).U8(1);       // instruction length, operations, default is_stmt
  header.U8(0xFB).U8(14).U8(13);  // line base -5, line range, opcode base
  for (const int operands : {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1}) header.U8(operands);
  header.U8(0);  // no directories
  header.Str("src/a.cpp").Uleb(0).Uleb(0).Uleb(0).Str("include/b.h").Uleb(0).Uleb(0).Uleb(0).U8(0);
  Bytes unit;
  unit.U16(4).U32(header.Size());
  return WithLength(unit.Text() + header.Text() + program);
}

// DW_TAG, DW_AT and DW_FORM values used below.
enum : std::uint64_t {
  kClassType = 0x02,
  kNamespace = 0x39,
  kCompileUnit = 0x11,
  kSubprogram = 0x2e,
  kInlined = 0x1d,
  kLexicalBlock = 0x0b,
  kName = 0x03,
  kStmtList = 0x10,
  kLowPc = 0x11,
  kHighPc = 0x12,
  kOrigin = 0x31,
  kDeclLine = 0x3b,
  kCompletes = 0x47,
  kRanges = 0x55,
  kCallFile = 0x58,
  kCallLine = 0x59,
  kLinkageName = 0x6e,
  kAddr = 0x01,
  kData1 = 0x0b,
  kData4 = 0x06,
  kString = 0x08,
  kRef4 = 0x13,
  kSecOffset = 0x17,
};

struct Sample {
  std::string info, abbrev, line, ranges, rnglists;

  DwarfSections Sections() const {
    DwarfSections sections;
    sections.Info = info;
    sections.Abbrev = abbrev;
    sections.Line = line;
    sections.Ranges = ranges;
    sections.RngLists = rnglists;
    return sections;
  }
};

// Run (0x401000..0x401040) holds Outer inlined at a.cpp:17 over
// 0x401010..0x401030; in Outer, inside a lexical block, Holder::Inner is
// inlined at b.h:12 over two ranges, 0x401014..0x401018 and
// 0x401020..0x401024. Inner's definition names its declaration by
// the attribute 0x47 (kCompletes), where the linkage name is; Outer carries its own.
Sample MakeSample(int version) {
  Bytes abbrev;
  const auto declare = [&abbrev](std::uint64_t code, std::uint64_t tag, bool children,
                                 std::vector<std::pair<std::uint64_t, std::uint64_t>> attributes) {
    abbrev.Uleb(code).Uleb(tag).U8(children ? 1 : 0);
    for (const auto& [name, form] : attributes) abbrev.Uleb(name).Uleb(form);
    abbrev.U8(0).U8(0);
  };
  declare(1, kCompileUnit, true, {{kName, kString}, {kLowPc, kAddr}, {kStmtList, kSecOffset}});
  declare(2, kSubprogram, false, {{kName, kString}, {kLinkageName, kString}, {kDeclLine, kData1}});
  declare(3, kSubprogram, false, {{kCompletes, kRef4}, {kDeclLine, kData1}});
  declare(4, kSubprogram, true, {{kName, kString}, {kLowPc, kAddr}, {kHighPc, kData4}});
  declare(5, kInlined, true,
          {{kOrigin, kRef4},
           {kLowPc, kAddr},
           {kHighPc, kData4},
           {kCallFile, kData1},
           {kCallLine, kData1}});
  declare(6, kLexicalBlock, true, {});
  declare(7, kInlined, false,
          {{kOrigin, kRef4}, {kRanges, kSecOffset}, {kCallFile, kData1}, {kCallLine, kData1}});
  abbrev.U8(0);

  Sample sample;
  sample.abbrev = abbrev.Text();
  sample.line = LineTable();
  std::uint64_t ranges_offset = 0;
  if (version >= 5) {
    Bytes lists;
    lists.U16(5).U8(4).U8(0).U32(0);
    ranges_offset = 4 + lists.Size();
    lists.U8(4).Uleb(0x14).Uleb(0x18);        // offset_pair from the unit's base
    lists.U8(7).U32(kCuBase + 0x20).Uleb(4);  // start_length
    lists.U8(0);
    sample.rnglists = WithLength(lists.Text());
  } else {
    Bytes lists;
    lists.U32(0x14).U32(0x18);                  // from the unit's base
    lists.U32(0xFFFFFFFF).U32(kCuBase + 0x20);  // a new base
    lists.U32(0).U32(4);
    lists.U32(0).U32(0);
    sample.ranges = lists.Text();
  }

  // Offsets of entries count from the unit's start, its length included.
  Bytes body;
  if (version >= 5)
    body.U16(5).U8(1).U8(4).U32(0);  // compile unit, 4-byte addresses, abbreviations at 0
  else
    body.U16(4).U32(0).U8(4);
  const auto here = [&body] { return static_cast<std::uint32_t>(4 + body.Size()); };
  body.Uleb(1).Str("a.cpp").U32(kCuBase).U32(0);
  const std::uint32_t outer = here();
  body.Uleb(2).Str("Outer").Str("_ZN4demo5OuterEi").U8(10);
  const std::uint32_t inner_declaration = here();
  body.Uleb(2).Str("Inner").Str("_ZN4demo6Holder5InnerEi").U8(5);
  const std::uint32_t inner = here();
  body.Uleb(3).U32(inner_declaration).U8(6);
  body.Uleb(4).Str("Run").U32(kCuBase).U32(0x40);
  body.Uleb(5).U32(outer).U32(kCuBase + 0x10).U32(0x20).U8(1).U8(17);
  body.Uleb(6);
  body.Uleb(7).U32(inner).U32(static_cast<std::uint32_t>(ranges_offset)).U8(2).U8(12);
  body.U8(0);  // the block's end
  body.U8(0);  // Outer's
  body.U8(0);  // Run's
  body.U8(0);  // the unit's
  sample.info = WithLength(body.Text());
  return sample;
}

std::string Text(const InlinedRange& r) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%llx-%llx d%u %s @%u %s:%u",
                static_cast<unsigned long long>(r.Start), static_cast<unsigned long long>(r.End),
                r.Depth, r.Name.c_str(), r.FirstLine, r.CallFile.c_str(), r.CallLine);
  return buffer;
}

TEST(DwarfInlinesTest, NestedCallsWithTheirRangesNamesAndCallPlaces) {
  for (int version : {4, 5}) {
    const Sample sample = MakeSample(version);
    std::vector<std::string> found;
    for (const InlinedRange& range : ReadInlinedRanges(sample.Sections()))
      found.push_back(Text(range));
    EXPECT_EQ(found,
              (std::vector<std::string>{"401010-401030 d1 _ZN4demo5OuterEi @10 a.cpp:17",
                                        "401014-401018 d2 _ZN4demo6Holder5InnerEi @6 b.h:12",
                                        "401020-401024 d2 _ZN4demo6Holder5InnerEi @6 b.h:12"}))
        << "DWARF " << version;
  }
}

// The symbol table takes them in the table's names, into the unit that
// holds them, with their call files among the unit's files.
TEST(DwarfInlinesTest, SymbolTableUnitsHoldTheirInlines) {
  const Sample sample = MakeSample(5);
  const std::vector<RoutineSymbol> routines = {{0x1000, 0x1040, "_Z3Runv", "a.cpp"}};
  const hv::SymbolTable table =
      MakeSymbolTable(routines, {}, ReadInlinedRanges(sample.Sections()), 0x400000);
  ASSERT_EQ(table.Units.size(), 1u);
  const hv::SymbolUnit& unit = table.Units[0];
  EXPECT_EQ(unit.Files, (std::vector<std::string>{"a.cpp", "b.h"}));
  EXPECT_EQ(unit.Inlines,
            (std::vector<hv::SymbolInline>{{0x1010, 0x20, 1, "demo.Outer", 10, 0, 17},
                                           {0x1014, 0x04, 2, "demo::Holder.Inner", 6, 1, 12},
                                           {0x1020, 0x04, 2, "demo::Holder.Inner", 6, 1, 12}}));
}

// The tool reads files it did not make: whatever is cut or changed, it
// tells a damaged file or reads what it can, and never reads outside.
TEST(DwarfInlinesTest, CutOrChangedSectionsAreDamageNeverACrash) {
  const Sample sample = MakeSample(5);
  for (std::size_t size = 1; size < sample.info.size(); ++size) {
    Sample cut = sample;
    cut.info.resize(size);
    EXPECT_THROW(ReadInlinedRanges(cut.Sections()), EDwarfFormat) << "info cut at " << size;
  }
  for (std::string Sample::*section :
       {&Sample::info, &Sample::abbrev, &Sample::line, &Sample::rnglists}) {
    for (std::size_t at = 0; at < (sample.*section).size(); ++at) {
      for (const char value : {'\0', '\x7F', '\xFF'}) {
        Sample changed = sample;
        (changed.*section)[at] = value;
        try {
          ReadInlinedRanges(changed.Sections());
        } catch (const EDwarfFormat&) {
        }
      }
    }
  }
}

// Each of these once hung, exhausted memory or overflowed: they are damage.
TEST(DwarfInlinesTest, LineTablesThatCannotHoldAreDamage) {
  Bytes standard;
  standard.U8(1).U8(1).U8(1).U8(0xFB).U8(14).U8(13);
  for (const int operands : {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1}) standard.U8(operands);
  // Version 5 entries without any format: every entry would take no byte.
  Bytes formatless = standard;
  formatless.U8(1).Uleb(1).Uleb(kString).Uleb(1).Str("src");  // one directory
  formatless.U8(0).Uleb(std::uint64_t{1} << 62);              // files of no format
  Bytes unit;
  unit.U16(5).U8(4).U8(0).U32(formatless.Size());
  const std::string formatless_table = WithLength(unit.Text() + formatless.Text());
  // Line advances whose sum leaves every integer.
  Bytes advances;
  advances.U8(3).Sleb(INT64_MAX).U8(3).Sleb(INT64_MAX).U8(1);
  const std::string overflowing_table = LineTable(advances.Text());
  // A line advance to the last integer, then a special opcode of line +5.
  Bytes special;
  special.U8(3).Sleb(INT64_MAX - 1).U8(23);
  const std::string special_table = LineTable(special.Text());

  for (const std::string& line : {formatless_table, overflowing_table, special_table}) {
    DwarfSections sections;
    sections.Line = line;
    EXPECT_THROW(ReadLineRows(sections), EDwarfFormat);
  }
  Sample sample = MakeSample(5);
  sample.line = formatless_table;
  EXPECT_THROW(ReadInlinedRanges(sample.Sections()), EDwarfFormat);
}

// Signed LEB128 at every width up to the 64-bit ends.
TEST(DwarfInlinesTest, SignedNumbersToTheEndsOf64Bits) {
  const std::pair<std::string, std::int64_t> cases[] = {
      {"\x7F", -1},
      {"\x80\x7F", -128},
      {std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00", 10), INT64_MAX},
      // The sign taken at bit 63.
      {"\x80\x80\x80\x80\x80\x80\x80\x80\x40", -(std::int64_t{1} << 62)},
      {"\x80\x80\x80\x80\x80\x80\x80\x80\x80\x7F", INT64_MIN},
  };
  for (const auto& [bytes, expected] : cases) {
    DwarfCursor in(bytes, "test");
    EXPECT_EQ(in.Signed(), expected) << testing::PrintToString(bytes);
    EXPECT_TRUE(in.AtEnd());
  }
}

// g++ gives no linkage name to the members of a class in an anonymous
// namespace: the plain name is qualified with the scopes around its
// declaration, as the demangler writes them.
TEST(DwarfInlinesTest, PlainNameTakesTheScopesAroundItsDeclaration) {
  Bytes abbrev;
  abbrev.Uleb(1).Uleb(kCompileUnit).U8(1).U8(0).U8(0);
  abbrev.Uleb(2).Uleb(kNamespace).U8(1).Uleb(kName).Uleb(kString).U8(0).U8(0);
  abbrev.Uleb(3).Uleb(kNamespace).U8(1).U8(0).U8(0);
  abbrev.Uleb(4).Uleb(kClassType).U8(1).Uleb(kName).Uleb(kString).U8(0).U8(0);
  abbrev.Uleb(5).Uleb(kSubprogram).U8(0).Uleb(kName).Uleb(kString).Uleb(kDeclLine).Uleb(kData1);
  abbrev.U8(0).U8(0);
  abbrev.Uleb(6).Uleb(kSubprogram).U8(1).Uleb(kCompletes).Uleb(kRef4).U8(0).U8(0);
  abbrev.Uleb(7).Uleb(kInlined).U8(0).Uleb(kOrigin).Uleb(kRef4).Uleb(kLowPc).Uleb(kAddr);
  abbrev.Uleb(kHighPc).Uleb(kData4).U8(0).U8(0).U8(0);
  Bytes body;
  body.U16(5).U8(1).U8(4).U32(0);
  body.Uleb(1).Uleb(2).Str("hv").Uleb(3).Uleb(4).Str("InstallationRun");
  const auto declaration = static_cast<std::uint32_t>(4 + body.Size());
  body.Uleb(5).Str("PrepareFolder").U8(101);
  body.U8(0).U8(0).U8(0);  // the class's, the anonymous namespace's, hv's end
  const auto definition = static_cast<std::uint32_t>(4 + body.Size());
  body.Uleb(6).U32(declaration);
  body.Uleb(7).U32(definition).U32(kCuBase).U32(8);
  body.U8(0).U8(0);  // the definition's end, the unit's
  Sample sample;
  sample.abbrev = abbrev.Text();
  sample.info = WithLength(body.Text());
  const std::vector<InlinedRange> ranges = ReadInlinedRanges(sample.Sections());
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].Name, "PrepareFolder");
  EXPECT_EQ(ranges[0].Scope, "hv::(anonymous namespace)::InstallationRun");
  EXPECT_EQ(ranges[0].FirstLine, 101u);
  const hv::SymbolTable table =
      MakeSymbolTable({{0x1000, 0x1010, "Execute", "a.cpp"}}, {}, ranges, 0x400000);
  ASSERT_EQ(table.Units.size(), 1u);
  ASSERT_EQ(table.Units[0].Inlines.size(), 1u);
  EXPECT_EQ(table.Units[0].Inlines[0].Name,
            "hv::(anonymous namespace)::InstallationRun.PrepareFolder");
}

// A definition that names itself as the declaration it completes ends the
// search with the plain name.
TEST(DwarfInlinesTest, ReferenceLoopEndsWithThePlainName) {
  Bytes abbrev;
  abbrev.Uleb(1).Uleb(kCompileUnit).U8(1).U8(0).U8(0);
  abbrev.Uleb(2).Uleb(kSubprogram).U8(0).Uleb(kName).Uleb(kString).Uleb(kCompletes).Uleb(kRef4);
  abbrev.U8(0).U8(0);
  abbrev.Uleb(3).Uleb(kInlined).U8(0).Uleb(kOrigin).Uleb(kRef4).Uleb(kLowPc).Uleb(kAddr);
  abbrev.Uleb(kHighPc).Uleb(kData4).U8(0).U8(0).U8(0);
  Bytes body;
  body.U16(5).U8(1).U8(4).U32(0);
  body.Uleb(1);
  const auto routine = static_cast<std::uint32_t>(4 + body.Size());
  body.Uleb(2).Str("c_routine").U32(routine);
  body.Uleb(3).U32(routine).U32(kCuBase).U32(8);
  body.U8(0);
  Sample sample;
  sample.abbrev = abbrev.Text();
  sample.info = WithLength(body.Text());
  const std::vector<InlinedRange> ranges = ReadInlinedRanges(sample.Sections());
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].Name, "c_routine");
  EXPECT_EQ(ranges[0].Depth, 1u);
}

}  // namespace
}  // namespace cldata
