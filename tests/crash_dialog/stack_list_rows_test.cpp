// The rows of the dialog's Call Stack and Modules lists.
#include "crashreport/dialog/stack_list_rows.h"

#include <gtest/gtest.h>

#include "crashreport/machine/cpu_architecture.h"
#include "crashreport/machine/hex_text.h"

namespace hv {
namespace {

// Builds a module with only its file name and kind set. TCrashDebugInfo::Module keeps a pointer to
// a module, so the call-stack tests point at fixture members that live as long as the test does.
TCrashModuleInfo Module(const char* name, std::uint8_t kind) {
  TCrashModuleInfo module;
  module.FileName = name;
  module.ModuleKind = kind;
  return module;
}

class CallStackRowsTest : public ::testing::Test {
 protected:
  // Every entry gets the same address 0x1000 and the unit "unit.cpp". Rows can then be told apart
  // only by thread, running flag, entry kind, module, routine and line. The line defaults to 0.
  TCrashDebugInfo Entry(std::uint32_t thread, std::uint8_t running, std::uint8_t kind,
                        const TCrashModuleInfo* module, const char* routine,
                        std::uint32_t line = 0) {
    TCrashDebugInfo entry;
    entry.ThreadId = thread;
    entry.Running = running;
    entry.EntryKind = kind;
    entry.Module = module;
    entry.Address = 0x1000;
    entry.ProcedureName = routine;
    entry.UnitName = "unit.cpp";
    entry.Line = line;
    return entry;
  }
  // Gives each visible row one short string: a '>' per indent level, then "-" for an empty row,
  // "H" plus Calling for a heading, or cell 4 (the routine) for an entry. For example, a heading
  // at indent 1 with Calling 1 reads ">H1".
  std::vector<std::string> Shape(const ListRows& rows, const std::vector<std::size_t>& visible) {
    std::vector<std::string> shape;
    for (std::size_t i : visible) {
      const ListRow& row = rows[i];
      std::string text = std::string(static_cast<std::size_t>(row.Indent), '>');
      if (row.RowKind == ListRow::Kind::kEmpty) text += "-";
      if (row.RowKind == ListRow::Kind::kHeading) text += "H" + std::to_string(row.Calling);
      if (row.RowKind == ListRow::Kind::kEntry) text += row.Cells[4];
      shape.push_back(text);
    }
    return shape;
  }
  // The options name the same file as `program`. The first test expects a qualified export name in
  // that module to be left out, while the one in the package is shown.
  TCrashModuleOptions options{"C:\\install.exe", false};
  TCrashModuleInfo program = Module("C:\\install.exe", module_kind::kExecutable);
  TCrashModuleInfo library = Module("C:\\windows\\kernel32.dll", module_kind::kLibrary);
  TCrashModuleInfo package = Module("C:\\rtl.bpl", module_kind::kPackage);
};

TEST_F(CallStackRowsTest, GroupsNestCallingThreadsUnderTheRunningThreadAbove) {
  options.SetCallStackFlags(CallStackFlagSet(0x03));  // export and package names shown
  // Traced: thread 7 (running) opens the exception group. Its module-only entry and its qualified
  // export in the exe are dropped. Thread 1's non-running entry nests one level under that group
  // as a calling group (H1). An empty row closes the nest, and thread 1's running entry starts a
  // new top-level group (H0).
  const TCrashStackList entries = {
      Entry(7, 1, entry_kind::kSymbolTable, &program, "Fail", 12),
      Entry(7, 1, entry_kind::kExportName, &library, "RaiseException"),
      Entry(7, 1, entry_kind::kModuleOnly, &library, "hidden: module only"),
      Entry(7, 1, entry_kind::kQualifiedExportName, &program, "hidden: qualified in the exe"),
      Entry(1, 0, entry_kind::kQualifiedExportName, &package, "Create"),
      Entry(1, 1, entry_kind::kSymbolTable, &program, "Main", 40),
  };
  // Each summary gives the id, priority and class, plus a flag that adds "[Main]" to that thread's
  // headings.
  const TCrashThreadSummaries threads = {{7, 0, "TReportThread", false}, {1, 2, "", true}};
  const ListRows rows = CallStackRows(options, entries, &threads);
  EXPECT_EQ(Shape(rows, VisibleRows(rows)),
            (std::vector<std::string>{"H0", "Fail", "RaiseException", ">H1", ">Create", "-", "H0",
                                      "Main"}));
  // Row indexes count every row, since all are visible here. The same thread 1 is labelled Calling
  // Thread when nested and Running Thread in its own group, and each heading text starts with a
  // space.
  EXPECT_EQ(rows[0].Cells[0], " Exception Thread: ID=7; Priority=0; Class=TReportThread");
  EXPECT_EQ(rows[3].Cells[0], " Calling Thread: ID=1; Priority=2; Class=; [Main]");
  EXPECT_EQ(rows[6].Cells[0], " Running Thread: ID=1; Priority=2; Class=; [Main]");
  // Icons follow the module kind: executable kPas, library kDll, package kBpl.
  EXPECT_EQ(rows[1].Icon, ListIcon::kPas);
  EXPECT_EQ(rows[2].Icon, ListIcon::kDll);
  EXPECT_EQ(rows[4].Icon, ListIcon::kBpl);
  // Cell 1 holds the module's base name without its folder, and cell 5 holds the line.
  EXPECT_EQ(rows[1].Cells[1], "install.exe");
  EXPECT_EQ(rows[1].Cells[5], "12");
}

TEST_F(CallStackRowsTest, CollapsingHidesUpToTheNextEmptyRowAndNestedStatesAreKept) {
  const TCrashStackList entries = {
      Entry(7, 1, entry_kind::kSymbolTable, &program, "A"),
      Entry(1, 0, entry_kind::kSymbolTable, &program, "B"),
      Entry(1, 1, entry_kind::kSymbolTable, &program, "C"),
  };
  // Without thread summaries the rows still group by thread and running flag, exactly as when
  // summaries are given.
  ListRows rows = CallStackRows(options, entries, nullptr);
  ASSERT_EQ(Shape(rows, VisibleRows(rows)),
            (std::vector<std::string>{"H0", "A", ">H1", ">B", "-", "H0", "C"}));
  // Hiding from a heading stops at the next empty row, so only ">B" goes.
  rows[2].Expanded = false;  // the calling thread
  EXPECT_EQ(Shape(rows, VisibleRows(rows)),
            (std::vector<std::string>{"H0", "A", ">H1", "-", "H0", "C"}));
  // From the top heading, hiding runs through the nested heading and its entries up to the "-"
  // row.
  rows[0].Expanded = false;  // the exception thread hides its nested group too
  EXPECT_EQ(Shape(rows, VisibleRows(rows)), (std::vector<std::string>{"H0", "-", "H0", "C"}));
  rows[0].Expanded = true;  // expanding stops after the nested heading that is still collapsed
  EXPECT_EQ(Shape(rows, VisibleRows(rows)),
            (std::vector<std::string>{"H0", "A", ">H1", "-", "H0", "C"}));
  rows[5].Expanded = false;  // the last group runs to the end of the list
  EXPECT_EQ(Shape(rows, VisibleRows(rows)),
            (std::vector<std::string>{"H0", "A", ">H1", "-", "H0"}));
}

// With no indent, x 2 and 12 hit while x 13 and y 1 miss, which fits an 11-pixel square from 2 to
// 12. An indent of 14 moves it right, so x 16 hits and x 5 misses.
TEST_F(CallStackRowsTest, SignHitAreaIsElevenPixelsSquareRightOfTheIndentation) {
  EXPECT_TRUE(HitsSign(2, 2, 0));
  EXPECT_TRUE(HitsSign(12, 12, 0));
  EXPECT_FALSE(HitsSign(13, 5, 0));
  EXPECT_FALSE(HitsSign(5, 1, 0));
  EXPECT_TRUE(HitsSign(16, 5, 14));
  EXPECT_FALSE(HitsSign(5, 5, 14)) << "left of an indented sign";
}

// One key=value line per field, each ending in CR LF, in a fixed order. The build date comes from
// the entry's module, written as year-month-day hours:minutes:seconds.
TEST_F(CallStackRowsTest, MailslotMessageNamesTheEntry) {
  TCrashModuleInfo dated = Module("C:\\install.exe", module_kind::kExecutable);
  dated.BuildDate = DateTime{2026, 3, 4, 5, 6, 7, 0};
  TCrashDebugInfo entry = Entry(7, 1, entry_kind::kSymbolTable, &dated, "Run", 42);
  entry.ClassName = "TForm1";
  entry.LineOffset = 3;
  EXPECT_EQ(MailslotMessage(entry),
            "Unit=unit.cpp\r\nClass=TForm1\r\nProcedure=Run\r\nLine=42\r\nLineOffset=3\r\n"
            "BuildDate=2026-03-04 05:06:07\r\n");
}

// Inlined routines are rows of their own, as in the report: innermost
// first, without an address, and a double click tells their own place.
TEST_F(CallStackRowsTest, InlinedRoutinesAreRowsWithoutAddress) {
  // Entries go innermost first. The two flagged as inlined become rows of their own that keep
  // their own unit and line.
  TCrashStackList entries = {
      Entry(7, 1, entry_kind::kSymbolTable, &program, "PrepareFolder", 104),
      Entry(7, 1, entry_kind::kSymbolTable, &program, "Execute", 47),
      Entry(7, 1, entry_kind::kSymbolTable, &program, "SpeedButton7Click", 121)};
  entries[0].Inlined = entries[1].Inlined = true;
  entries[0].UnitName = entries[1].UnitName = "installation_run.cpp";
  const ListRows rows = CallStackRows(options, entries, nullptr);
  EXPECT_EQ(Shape(rows, VisibleRows(rows)),
            (std::vector<std::string>{"H0", "PrepareFolder", "Execute", "SpeedButton7Click"}));
  // One heading and three entries. A single group gets no closing empty row.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].Cells[0], "");
  EXPECT_EQ(rows[2].Cells[0], "");
  // Only the real frame shows the address, in hex padded to the native architecture's address
  // width. The inlined rows leave that cell empty.
  EXPECT_EQ(rows[3].Cells[0], HexText(0x1000, AddressDigits(kNativeArchitecture)));
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(rows[i].Cells[1], "install.exe") << rows[i].Cells[4];
    EXPECT_EQ(rows[i].Icon, ListIcon::kPas) << rows[i].Cells[4];
  }
  EXPECT_EQ(rows[1].Cells[2], "installation_run.cpp");
  EXPECT_EQ(rows[1].Cells[5], "104");
  // Each entry row keeps a pointer to its entry, so a row's message names that entry's own
  // procedure and line.
  ASSERT_NE(rows[1].Entry, nullptr);
  EXPECT_NE(MailslotMessage(*rows[1].Entry).find("Procedure=PrepareFolder\r\nLine=104\r\n"),
            std::string::npos);
}

// One row per module, with cells for handle, base name, description, short version, size,
// last-write time and folder. 1536 bytes is 1.5 Kb, which rounds to "2 Kb".
TEST(ModuleRowsTest, CellsAndIcons) {
  TCrashModulesList modules;
  auto module = std::make_unique<TCrashModuleInfo>();
  module->Handle = 0x400000;
  module->FileName = "C:\\Helvin\\install.exe";
  module->Description = "Installation";
  module->Version = "1.2.3.4";
  module->FileSize = 1536;
  module->LastWriteTime = DateTime{2026, 1, 2, 3, 4, 5, 0};
  modules.Add(std::move(module));
  const ListRows rows = ModuleRows(modules);
  ASSERT_EQ(rows.size(), 1u);
  // The handle is hex padded to the pointer width: 16 digits in a 64-bit build, 8 in a 32-bit one.
  const std::string handle = sizeof(void*) == 8 ? "0000000000400000" : "00400000";
  EXPECT_EQ(rows[0].Cells, (std::vector<std::string>{handle, "install.exe", "Installation", "1.2.x",
                                                     "2 Kb", "2026-01-02 03:04:05", "C:\\Helvin"}));
  EXPECT_EQ(rows[0].Icon, ListIcon::kVcl);
}

TEST(ModuleRowsTest, ValueShapes) {
  // Versions with more than two parts keep the first two plus ".x". Shorter and empty versions
  // pass through unchanged.
  EXPECT_EQ(ShortVersionText("10.0.19041.1"), "10.0.x");
  EXPECT_EQ(ShortVersionText("1.2"), "1.2");
  EXPECT_EQ(ShortVersionText(""), "");
  // Sizes round to the nearest kilobyte, with a half going up: 511 bytes gives 0 and 512 gives 1.
  EXPECT_EQ(KilobytesText(0), "0 Kb");
  EXPECT_EQ(KilobytesText(511), "0 Kb");
  EXPECT_EQ(KilobytesText(512), "1 Kb");
  // Icons are chosen by the extension in any letter case: bpl and dpl give kBpl, exe gives kVcl,
  // and anything else, no extension included, gives kDll.
  EXPECT_EQ(ModuleFileIcon("rtl260.BPL"), ListIcon::kBpl);
  EXPECT_EQ(ModuleFileIcon("x.dpl"), ListIcon::kBpl);
  EXPECT_EQ(ModuleFileIcon("a.Exe"), ListIcon::kVcl);
  EXPECT_EQ(ModuleFileIcon("kernel32.dll"), ListIcon::kDll);
  EXPECT_EQ(ModuleFileIcon("noextension"), ListIcon::kDll);
}

}  // namespace
}  // namespace hv
