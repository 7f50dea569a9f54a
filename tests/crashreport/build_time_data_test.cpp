#include "crashreport/callstack/build_time_data.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/memory_stream.h"
#include "crashreport/callstack/md5.h"
#include "crashreport/callstack/name_cipher.h"
#include "crashreport/callstack/symbol_table.h"
#include "crashreport/options/module_options.h"

namespace hv {
namespace {

std::string Hex(const Md5Digest& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

TEST(Md5Test, TestSuiteOfRfc1321) {
  EXPECT_EQ(Hex(Md5("")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Hex(Md5("a")), "0cc175b9c0f1b6a831c399e269772661");
  EXPECT_EQ(Hex(Md5("abc")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Hex(Md5("message digest")), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(Hex(Md5("abcdefghijklmnopqrstuvwxyz")), "c3fcd3d76192e4007dfb496cca67e13b");
  EXPECT_EQ(Hex(Md5("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")),
            "d174ab98d277d9f5a5611c2c9f419d9f");
  EXPECT_EQ(Hex(Md5("1234567890123456789012345678901234567890123456789012345678901234567890123456"
                    "7890")),
            "57edf4a22be3c955ac49da2e2107b67a");
}

TEST(NameCipherTest, EveryLengthDeciphersToItself) {
  const NameCipher cipher("Helvin.Symboles");
  std::string text;
  for (int length = 0; length <= 40; ++length) {
    const std::string enciphered = cipher.Encipher(text);
    EXPECT_EQ(enciphered.size(), text.size());
    if (!text.empty()) {
      EXPECT_NE(enciphered, text);
    }
    EXPECT_EQ(cipher.Decipher(enciphered), text);
    text += static_cast<char>('A' + length);
  }
}

TEST(NameCipherTest, BlocksAreChained) {
  const NameCipher cipher("x");
  const std::string a = cipher.Encipher("TForm1.SpeedButton7Click....");
  const std::string b = cipher.Encipher("UForm1.SpeedButton7Click....");
  for (std::size_t i = 0; i < a.size(); i += 8) {
    EXPECT_NE(a.substr(i, 8), b.substr(i, 8)) << "block at " << i;
  }
  // Equal blocks at different places encipher differently.
  const std::string repeated = cipher.Encipher(std::string(16, 'x'));
  EXPECT_NE(repeated.substr(0, 8), repeated.substr(8, 8));
}

TEST(NameCipherTest, CheckValueAcceptsOnlyItsPassword) {
  const NameCipher right("Helvin.Symboles");
  const std::uint32_t check = right.CheckValue(kBuildTimeDataMarker);
  EXPECT_NE(check, kBuildTimeDataMarker);
  EXPECT_TRUE(right.Accepts(check, kBuildTimeDataMarker));
  EXPECT_FALSE(NameCipher("helvin.symboles").Accepts(check, kBuildTimeDataMarker));
  EXPECT_FALSE(NameCipher("").Accepts(check, kBuildTimeDataMarker));
}

SymbolTable SampleTable() {
  SymbolTable table;
  SymbolUnit unit1;
  unit1.Name = "unit1.cpp";
  unit1.Start = 0x1000;
  unit1.Size = 0x200;
  unit1.Files = {"unit1.cpp", "vector"};
  unit1.Routines = {{0x1000, 0x80, "TForm1.FormCreate", 40},
                    {0x1080, 0x100, "TForm1.SpeedButton7Click", 120}};
  unit1.Lines = {{0x1000, 40, 0},  {0x1010, 42, 0},  {0x1040, 1134, 1}, {0x1050, 43, 0},
                 {0x1080, 120, 0}, {0x10A0, 125, 0}, {0x1180, 0, 0}};
  SymbolUnit worker;
  worker.Name = "worker.cpp";
  worker.Start = 0x1200;
  worker.Size = 0x40;
  worker.Files = {"worker.cpp"};
  worker.Routines = {{0x1200, 0x40, "RunWorker", 10}};
  worker.Lines = {{0x1200, 10, 0}, {0x1210, 12, 0}};
  table.Units = {unit1, worker};
  return table;
}

// SampleTable as format 1 stored it under "Helvin.Symboles", as the
// encoder of that format wrote it: no inlines, the name pool plain.
const std::string kFormat1Table(
    "\x01\x02\x00\x09\x80\x20\x80\x04\x02\x00\x09\x09\x06\x02\x00\x80"
    "\x01\x0f\x11\x28\x80\x01\x80\x02\x20\x18\x78\x07\x00\x50\x00\x10"
    "\x04\x00\x30\x88\x11\x01\x10\x85\x11\x00\x30\x9a\x01\x00\x20\x0a"
    "\x00\xe0\x01\xf9\x01\x00\x38\x0a\x80\x04\x40\x01\x38\x0a\x01\x00"
    "\x40\x42\x09\x0a\x02\x00\x14\x00\x10\x04\x00\x4b\x58\x52\xb8\x06"
    "\x99\x86\x46\x94\xc7\xf8\xe3\xce\x66\xc6\xca\xfe\x7d\x19\xa9\x78"
    "\x5a\x86\x4a\x34\x02\x82\x2c\x52\x54\xb5\x24\x95\xed\xba\xca\x84"
    "\xf2\x5f\x47\x0d\xe7\x18\x52\x06\x4d\xd0\x1f\x92\xb9\x7d\x9c\x27"
    "\xe7\x42\x96\xb1\x2b\x5e\x2f\xb0\xb7\xb7\x4a\x61\x56\x4c\x7c\xd5"
    "\x74\x4c\x51\x3c\x97\xe9\x60",
    151);

// SampleTable with calls inlined into SpeedButton7Click (0x1080..0x1180):
// RunInstallation from 0x1090 to 0x1120, in it Execute (two ranges) and in
// Execute PrepareFolder; "vector"'s push_back at the same start as Execute.
SymbolTable InlinedTable() {
  SymbolTable table = SampleTable();
  SymbolUnit& unit = table.Units[0];
  unit.Files.push_back("installation_run.cpp");
  unit.Lines = {{0x1000, 40, 0},  {0x1010, 42, 0},   {0x1040, 1134, 1}, {0x1050, 43, 0},
                {0x1080, 120, 0}, {0x10A0, 125, 0},  {0x10B0, 48, 2},   {0x10C0, 104, 2},
                {0x10E0, 270, 2}, {0x1100, 1134, 1}, {0x1180, 0, 0}};
  unit.Inlines = {{0x1090, 0x90, 1, "RunInstallation", 268, 0, 121},
                  {0x10B0, 0x20, 2, "InstallationRun.Execute", 44, 2, 269},
                  {0x10B0, 0x08, 3, "std::vector.push_back", 1120, 2, 47},
                  {0x10C0, 0x10, 3, "InstallationRun.PrepareFolder", 101, 2, 47},
                  {0x10F0, 0x10, 2, "InstallationRun.Execute", 44, 2, 271},
                  {0x1100, 0x10, 2, "std::vector.push_back", 1120, 2, 272}};
  return table;
}

TEST(SymbolTableTest, RoundTripUnderThePassword) {
  const NameCipher cipher("Helvin.Symboles");
  const std::string stored = EncodeSymbolTable(SampleTable(), cipher);
  EXPECT_EQ(stored.find("SpeedButton7Click"), std::string::npos) << "names are enciphered";
  EXPECT_EQ(DecodeSymbolTable(stored, cipher), SampleTable());
}

TEST(SymbolTableTest, InlinesRoundTripAndTheNamesAreCompressed) {
  const NameCipher cipher("Helvin.Symboles");
  const std::string stored = EncodeSymbolTable(InlinedTable(), cipher);
  EXPECT_EQ(stored.front(), '\x02') << "format 2";
  EXPECT_EQ(DecodeSymbolTable(stored, cipher), InlinedTable());
  // Names that repeat their scope take less than their length.
  SymbolTable repeated = InlinedTable();
  std::size_t names = 0;
  for (int i = 0; i < 100; ++i) {
    const std::string name =
        "std::vector<std::string, std::allocator<std::string> >.Routine" + std::to_string(i);
    repeated.Units[0].Inlines.push_back({0x1170, 1, 1, name, 1, 0, 1});
    names += name.size();
  }
  EXPECT_LT(EncodeSymbolTable(repeated, cipher).size(), names / 2);
}

// The first format's tables, in programs built before inlines were kept,
// still read.
TEST(SymbolTableTest, Format1StillReads) {
  const NameCipher cipher("Helvin.Symboles");
  EXPECT_EQ(DecodeSymbolTable(kFormat1Table, cipher), SampleTable());
  const StoredSymbolTable stored(kFormat1Table, cipher);
  const std::vector<SymbolHit> hits = stored.Find(0x10B0);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].RoutineName, "TForm1.SpeedButton7Click");
  EXPECT_EQ(hits[0].Line, 125u);
}

// Under another password the compressed pool does not inflate: the table
// names nothing, and a report goes on without names.
TEST(SymbolTableTest, WrongPasswordNamesNothingButIsNoFailure) {
  const std::string stored = EncodeSymbolTable(InlinedTable(), NameCipher("right"));
  const StoredSymbolTable table(stored, NameCipher("wrong"));
  EXPECT_TRUE(table.Find(0x10B0).empty());
  EXPECT_TRUE(table.Find(0x1210).empty());
  EXPECT_THROW(table.DecodeAll(), ECrashBuildTimeData);
}

struct FindCase {
  const char* reason;
  std::uint32_t offset;
  bool found;
  const char* unit;
  const char* routine;
  std::uint32_t line;
  std::uint32_t first_line;
};

TEST(SymbolTableTest, FindTable) {
  const SymbolTable table = SampleTable();
  const NameCipher cipher("p");
  const StoredSymbolTable stored(EncodeSymbolTable(table, cipher), cipher);
  EXPECT_EQ(stored.UnitCount(), 2u);
  const FindCase cases[] = {
      {"before every unit", 0x0FFF, false, "", "", 0, 0},
      {"a routine's first byte", 0x1000, true, "unit1.cpp", "TForm1.FormCreate", 40, 40},
      {"inside a line", 0x1015, true, "unit1.cpp", "TForm1.FormCreate", 42, 40},
      {"a line from another file", 0x1044, true, "vector", "TForm1.FormCreate", 1134, 40},
      {"second routine", 0x10B0, true, "unit1.cpp", "TForm1.SpeedButton7Click", 125, 120},
      {"after the end of lines: no line", 0x1190, true, "unit1.cpp", "", 0, 0},
      {"next unit", 0x1211, true, "worker.cpp", "RunWorker", 12, 10},
      {"after the last unit", 0x1240, false, "", "", 0, 0},
  };
  for (const FindCase& c : cases) {
    const std::vector<SymbolHit> hits = stored.Find(c.offset);
    ASSERT_EQ(hits.size(), c.found ? 1u : 0u) << c.reason;
    if (hits.empty()) continue;
    EXPECT_EQ(hits[0].UnitName, c.unit) << c.reason;
    EXPECT_EQ(hits[0].RoutineName, c.routine) << c.reason;
    EXPECT_EQ(hits[0].Line, c.line) << c.reason;
    EXPECT_EQ(hits[0].FirstLine, c.first_line) << c.reason;
  }
  EXPECT_EQ(stored.DecodeAll(), table) << "units decoded on lookup and the others alike";
}

struct InlineFindCase {
  const char* reason;
  std::uint32_t offset;
  // Innermost first: "unit|routine|line|first line" per routine.
  std::vector<std::string> routines;
};

std::string HitText(const SymbolHit& hit) {
  return hit.UnitName + "|" + hit.RoutineName + "|" + std::to_string(hit.Line) + "|" +
         std::to_string(hit.FirstLine);
}

// The innermost routine is at the address's line; each routine further out
// at its call of the one inside, in the file of that call.
TEST(SymbolTableTest, InlinedRoutinesInnermostFirstEachAtItsLine) {
  const NameCipher cipher("p");
  const StoredSymbolTable stored(EncodeSymbolTable(InlinedTable(), cipher), cipher);
  const InlineFindCase cases[] = {
      {"before the inlined call", 0x1088, {"unit1.cpp|TForm1.SpeedButton7Click|120|120"}},
      {"inlined once",
       0x10A4,
       {"unit1.cpp|RunInstallation|125|268", "unit1.cpp|TForm1.SpeedButton7Click|121|120"}},
      {"three deep, two records at one start: the deeper is inside",
       0x10B4,
       {"installation_run.cpp|std::vector.push_back|48|1120",
        "installation_run.cpp|InstallationRun.Execute|47|44",
        "installation_run.cpp|RunInstallation|269|268",
        "unit1.cpp|TForm1.SpeedButton7Click|121|120"}},
      {"the next call inside the same inlined routine",
       0x10C8,
       {"installation_run.cpp|InstallationRun.PrepareFolder|104|101",
        "installation_run.cpp|InstallationRun.Execute|47|44",
        "installation_run.cpp|RunInstallation|269|268",
        "unit1.cpp|TForm1.SpeedButton7Click|121|120"}},
      {"between the ranges of one inlined call",
       0x10E4,
       {"installation_run.cpp|RunInstallation|270|268",
        "unit1.cpp|TForm1.SpeedButton7Click|121|120"}},
      {"its second range",
       0x10F8,
       {"installation_run.cpp|InstallationRun.Execute|270|44",
        "installation_run.cpp|RunInstallation|271|268",
        "unit1.cpp|TForm1.SpeedButton7Click|121|120"}},
      {"a line from a header in the innermost",
       0x1104,
       {"vector|std::vector.push_back|1134|1120", "installation_run.cpp|RunInstallation|272|268",
        "unit1.cpp|TForm1.SpeedButton7Click|121|120"}},
      {"after the inlined call", 0x1120, {"vector|TForm1.SpeedButton7Click|1134|120"}},
  };
  for (const InlineFindCase& c : cases) {
    std::vector<std::string> found;
    for (const SymbolHit& hit : stored.Find(c.offset)) found.push_back(HitText(hit));
    EXPECT_EQ(found, c.routines) << c.reason;
  }
}

// A record deeper than any chain it could continue (damage) is left out;
// the chain up to it stays.
TEST(SymbolTableTest, InlineChainStopsAtAMissingDepth) {
  const NameCipher cipher("p");
  SymbolTable table = InlinedTable();
  table.Units[0].Inlines.push_back({0x1100, 0x04, 4, "Stray", 1, 0, 1});
  const StoredSymbolTable stored(EncodeSymbolTable(table, cipher), cipher);
  std::vector<std::string> found;
  for (const SymbolHit& hit : stored.Find(0x1102)) found.push_back(hit.RoutineName);
  EXPECT_EQ(found, (std::vector<std::string>{"std::vector.push_back", "RunInstallation",
                                             "TForm1.SpeedButton7Click"}));
}

// Damage in the records of inlined calls refuses the whole table.
TEST(SymbolTableTest, DamagedInlinesAreRefused) {
  const NameCipher cipher("p");
  const auto with = [](std::uint32_t depth, std::uint32_t call_file, std::uint32_t size) {
    SymbolTable table = InlinedTable();
    table.Units[0].Inlines = {{0x1090, size, depth, "RunInstallation", 268, call_file, 121}};
    return table;
  };
  EXPECT_NO_THROW(DecodeSymbolTable(EncodeSymbolTable(with(1, 2, 0x90), cipher), cipher));
  EXPECT_THROW(DecodeSymbolTable(EncodeSymbolTable(with(0, 2, 0x90), cipher), cipher),
               ECrashBuildTimeData)
      << "depth 0";
  EXPECT_THROW(DecodeSymbolTable(EncodeSymbolTable(with(1, 3, 0x90), cipher), cipher),
               ECrashBuildTimeData)
      << "a call file the unit does not have";
  EXPECT_THROW(DecodeSymbolTable(EncodeSymbolTable(with(1, 2, 0xFFFFFFF0u), cipher), cipher),
               ECrashBuildTimeData)
      << "a range past the end of the address space";
}

// A unit's names are read at its first lookup: names that lie outside the
// pool make that unit name nothing, never a failure of the report.
TEST(SymbolTableTest, UnitWithNamesOutsideThePoolNamesNothing) {
  const NameCipher cipher("");
  // Version 1, one unit: name {offset 50, length 3}, start 0x10, size 0x10,
  // no files, no routines, no lines; an empty name pool.
  const std::string stored("\x01\x01\x32\x03\x10\x10\x00\x00\x00\x00", 10);
  const StoredSymbolTable table(stored, cipher);
  EXPECT_TRUE(table.Find(0x14).empty());
  EXPECT_THROW(table.DecodeAll(), ECrashBuildTimeData);
}

TEST(SymbolTableTest, EveryCutIsDamageNeverACrash) {
  const NameCipher cipher("p");
  const std::string stored = EncodeSymbolTable(InlinedTable(), cipher);
  for (std::size_t size = 0; size < stored.size(); ++size) {
    EXPECT_THROW(DecodeSymbolTable(std::string_view(stored).substr(0, size), cipher),
                 ECrashBuildTimeData)
        << "cut at " << size;
  }
}

TEST(SymbolTableTest, HugeCountsAreDamage) {
  const NameCipher cipher("p");
  // Version 1, then a unit count of 2^40.
  const std::string stored = std::string("\x01\x80\x80\x80\x80\x80\x20", 7);
  EXPECT_THROW(DecodeSymbolTable(stored, cipher), ECrashBuildTimeData);
}

// Units, routines, lines and inlines each start from the one before, and
// lines count from the line before: a step that would wrap past the end of
// the address space, or of the 64-bit sum, is damage, never a start before
// the one it follows.
TEST(SymbolTableTest, StepsThatWrapAreDamage) {
  const NameCipher cipher("p");
  const std::string wrap("\xF0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01", 10);  // 2^64 - 0x10
  // Version 1 tables, names {0, 0}, an empty name pool.
  const std::string cases[] = {
      // Two units, the second's start step wrapping.
      std::string("\x01\x02"
                  "\x00\x00\x10\x10\x00\x00\x00"
                  "\x00\x00",
                  11) +
          wrap +
          std::string("\x10\x00\x00\x00"
                      "\x00",
                      5),
      // One unit at 0x10, its second routine's step wrapping.
      std::string("\x01\x01"
                  "\x00\x00\x10\x10\x00"
                  "\x02\x00\x04\x00\x00\x00",
                  13) +
          wrap +
          std::string("\x04\x00\x00\x00"
                      "\x00"
                      "\x00",
                      6),
      // One unit at 0x10 with a file, its second line's step wrapping.
      std::string("\x01\x01"
                  "\x00\x00\x10\x10\x01\x00\x00\x00"
                  "\x02\x00\x02\x00",
                  14) +
          wrap +
          std::string("\x02\x00"
                      "\x00",
                      3),
      // One unit at 0x10 with a file, its line 155 followed by a step of 2^63 - 64.
      std::string("\x01\x01"
                  "\x00\x00\x10\x10\x01\x00\x00\x00"
                  "\x02\x00\xB6\x02\x00"
                  "\x00",
                  16) +
          std::string("\x80\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01"
                      "\x00"
                      "\x00",
                      12),
  };
  for (const std::string& stored : cases) {
    EXPECT_THROW(DecodeSymbolTable(stored, cipher), ECrashBuildTimeData)
        << testing::PrintToString(stored);
  }
}

BuildTimeData SampleData() {
  TCrashModuleOptionsEx options("install.exe", false);
  options.SetCallStackFlags(CallStackFlagSet(0x1F));
  options.SetMailSubject("Rapport d'erreur");
  MemoryStream stored;
  options.SaveToStream(stored);
  BuildTimeData data;
  data.BuildDate = DateTime{2026, 12, 13, 2, 50, 7, 0};
  data.Hooks = {{0, 0x1234, 0}, {3, 0xABCDEF, 7}};
  data.StoredOptions = std::string(stored.View());
  const NameCipher cipher("Helvin.Symboles");
  data.CheckValue = cipher.CheckValue(kBuildTimeDataMarker);
  data.SymbolTable = EncodeSymbolTable(SampleTable(), cipher);
  return data;
}

TEST(BuildTimeDataTest, WholeBlockRoundTrips) {
  const BuildTimeData data = SampleData();
  const std::string block = WriteBuildTimeData(data);
  EXPECT_EQ(block.substr(0, 6), std::string("\x10\xAB\x0F\x00\xF4\x01", 6))
      << "marker, version 500";
  const BuildTimeData read = ReadBuildTimeData(block);
  EXPECT_EQ(read, data);
  // The options come back as the module reads them.
  TCrashModuleOptionsEx options("install.exe", false);
  MemoryStream stream;
  stream.WriteBuffer(read.StoredOptions.data(), read.StoredOptions.size());
  stream.SetPosition(0);
  options.LoadFromStream(stream);
  EXPECT_EQ(options.CallStackFlags(), CallStackFlagSet(0x1F));
  EXPECT_EQ(options.MailSubject(), "Rapport d'erreur");
  EXPECT_EQ(DecodeSymbolTable(read.SymbolTable, NameCipher("Helvin.Symboles")), SampleTable());
}

TEST(BuildTimeDataTest, NoBuildDateIsZero) {
  BuildTimeData data = SampleData();
  data.BuildDate.reset();
  const std::string block = WriteBuildTimeData(data);
  EXPECT_EQ(block.substr(6, 8), std::string(8, '\0'));
  EXPECT_FALSE(ReadBuildTimeData(block).BuildDate.has_value());
}

TEST(BuildTimeDataTest, DatesAsDaysSince1899) {
  EXPECT_EQ(DateTimeToDays(DateTime{1899, 12, 30, 0, 0, 0, 0}), 0.0);
  EXPECT_EQ(DateTimeToDays(DateTime{2000, 1, 1, 12, 0, 0, 0}), 36526.5);
  const DateTime back = DaysToDateTime(DateTimeToDays(DateTime{2026, 2, 28, 23, 59, 58, 999}));
  EXPECT_EQ(back.year, 2026);
  EXPECT_EQ(back.month, 2);
  EXPECT_EQ(back.day, 28);
  EXPECT_EQ(back.hour, 23);
  EXPECT_EQ(back.minute, 59);
  EXPECT_EQ(back.second, 58);
  EXPECT_EQ(back.millisecond, 999);
}

TEST(BuildTimeDataTest, EveryCutAndForeignBlockIsDamage) {
  const std::string block = WriteBuildTimeData(SampleData());
  for (std::size_t size = 0; size < block.size(); ++size) {
    EXPECT_THROW(ReadBuildTimeData(std::string_view(block).substr(0, size)), ECrashBuildTimeData)
        << "cut at " << size;
  }
  std::string older = block;
  older[4] = static_cast<char>(0xF3);  // version 499
  EXPECT_THROW(ReadBuildTimeData(older), ECrashBuildTimeData);
  std::string hooks = block;
  hooks[14] = 10;  // a hook table length that is no multiple of 9
  EXPECT_THROW(ReadBuildTimeData(hooks), ECrashBuildTimeData);
  std::string longer = block + "x";
  EXPECT_THROW(ReadBuildTimeData(longer), ECrashBuildTimeData) << "bytes after the symbol block";
}

// The block as a module file carries it, found the way the module finds it:
// the end of the file's data from its headers, then the trailer before it.
std::optional<AppendedBlock> FindInFile(std::string_view file) {
  const std::uint64_t end = EndOfModuleData(file.substr(0, kImageHeadersBytes), file.size());
  const std::size_t tail = std::min<std::size_t>(static_cast<std::size_t>(end), kAppendedTailBytes);
  return FindAppendedBuildTimeData(file.substr(static_cast<std::size_t>(end) - tail, tail), end);
}

void PutLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The headers of a PE image as far as the data directories, with the
// certificate table (directory 4) where it is asked, then section bytes.
std::string PeImage(bool pe32_plus, std::uint32_t table = 0, std::uint32_t table_size = 0) {
  constexpr std::size_t kPe = 0x80;
  std::string image(1000, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  PutLittleEndian(image, 0x3C, kPe);
  image.replace(kPe, 4, std::string("PE\0\0", 4));
  const std::size_t optional = kPe + 24;
  image[optional] = 0x0B;
  image[optional + 1] = pe32_plus ? 0x02 : 0x01;
  const std::size_t count_at = optional + (pe32_plus ? 108 : 92);
  PutLittleEndian(image, count_at, 16);
  PutLittleEndian(image, count_at + 4 + 4 * 8, table);
  PutLittleEndian(image, count_at + 4 + 4 * 8 + 4, table_size);
  std::fill(image.begin() + 0x200, image.end(), 'c');
  return image;
}

// Signs a file as Authenticode tools do: zero bytes up to an 8-byte
// boundary (`padding` of them), then the certificate table, named in the
// headers.
std::string Signed(std::string file, std::size_t padding, bool pe32_plus) {
  file.append(padding, '\0');
  const std::string certificates(600, 'S');
  const std::string headers = PeImage(pe32_plus, static_cast<std::uint32_t>(file.size()),
                                      static_cast<std::uint32_t>(certificates.size()));
  file.replace(0, 0x200, headers.substr(0, 0x200));
  return file + certificates;
}

TEST(BuildTimeDataTest, AppendedFormIsFoundInUnsignedAndSignedFiles) {
  const std::string block = WriteBuildTimeData(SampleData());
  for (const bool pe32_plus : {false, true}) {
    const std::string image = PeImage(pe32_plus);
    const std::string file = image + AppendedBuildTimeData(block);
    SCOPED_TRACE(pe32_plus ? "PE32+" : "PE32");
    std::optional<AppendedBlock> found = FindInFile(file);
    ASSERT_TRUE(found.has_value()) << "unsigned";
    EXPECT_EQ(found->Offset, image.size());
    EXPECT_EQ(file.substr(found->Offset, found->Length), block);
    for (std::size_t padding = 0; padding <= kMaxSignaturePadding; ++padding) {
      const std::string signed_file = Signed(file, padding, pe32_plus);
      found = FindInFile(signed_file);
      ASSERT_TRUE(found.has_value()) << "signed, padding " << padding;
      EXPECT_EQ(found->Offset, image.size());
      EXPECT_EQ(signed_file.substr(found->Offset, found->Length), block);
    }
  }
}

TEST(BuildTimeDataTest, FilesWithoutTheBlockOrWithHeadersThatLieHaveNone) {
  const std::string block = AppendedBuildTimeData(WriteBuildTimeData(SampleData()));
  const std::string image = PeImage(false);
  std::string lying_length = block;
  lying_length[lying_length.size() - 5] = 0x7F;  // a length beyond the file
  std::string table_too_far = image + block;
  PutLittleEndian(table_too_far, 0x80 + 24 + 92 + 4 + 32, 0xFFFFFF00u);
  PutLittleEndian(table_too_far, 0x80 + 24 + 92 + 4 + 36, 0x200);
  std::string cut_headers = image;
  PutLittleEndian(cut_headers, 0x3C, 0xFFFFFFF0u);  // e_lfanew beyond the headers
  const struct {
    const char* why;
    std::string file;
  } cases[] = {
      {"an image without the block", image},
      {"a signed image without the block", Signed(image, 0, false)},
      {"bytes other than zeros between the block and the table",
       Signed(image + block + "x", 7, false)},
      {"a length larger than the file", image + lying_length},
      {"nothing but a trailer", block.substr(block.size() - 8)},
      {"shorter than a trailer", "MZ"},
  };
  for (const auto& c : cases) EXPECT_FALSE(FindInFile(c.file).has_value()) << c.why;
  // Headers that do not hold together: the data ends at the file's end, and
  // a block there is found.
  EXPECT_TRUE(FindInFile(table_too_far).has_value()) << "a table beyond the file is no signature";
  EXPECT_TRUE(FindInFile(cut_headers + block).has_value()) << "headers cut short";
  EXPECT_FALSE(FindInFile(Signed(image + block, 3, false) + "after").has_value())
      << "a table that is not the file's last part: the data goes on to the end, where no trailer "
         "is";
}

}  // namespace
}  // namespace hv
