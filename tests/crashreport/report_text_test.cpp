/*
 * Tests the report text builder. Each test builds a ReportFixture, changes its options or input,
 * and calls BuildReportText. The result is then checked one of two ways: byte for byte against a
 * stored fixture text, or by cutting out one section with Section and looking for exact lines in
 * it. General is the part of Whole before the call stack section. ConsoleReportText puts an
 * introduction in front of the report, and ReportItem reads items back by number. SetUp sets the
 * process decimal separator before every test, because the disk sizes in the expected texts depend
 * on it.
 */
#include "crashreport/report/report_text.h"

#include <gtest/gtest.h>

#include "crashreport/log/log_file.h"
#include "crashreport/machine/cpu_architecture.h"
#include "crashreport/report/report_layout.h"
#include "tests/crashreport/fixture_file.h"
#include "tests/crashreport/report_fixture.h"

namespace hv {
namespace {

using testing::FixtureText;
using testing::ReportFixture;

// Returns only the Whole text; tests that need General call BuildReportText directly.
std::string Report(ReportFixture& fixture) {
  return BuildReportText(fixture.input).Whole;
}

// Cuts out one section, from its "header:" line up to the first blank line after it, keeping the
// section's last CRLF but not the blank line. Example: for "Exception:\r\nA\r\n\r\n", start is 0
// and the blank line is found at 13, so the length is 13 + 2 - 0 = 15 and the result is
// "Exception:\r\nA\r\n". A missing header gives an empty string.
std::string Section(const std::string& report, const std::string& header) {
  const auto start = report.find(header + ":\r\n");
  if (start == std::string::npos) return {};
  // If no blank line follows, find returns npos, npos + 2 wraps to 1, and the huge length makes
  // substr take the rest of the report.
  return report.substr(start, report.find("\r\n\r\n", start) + 2 - start);
}

class ReportTextTest : public ::testing::Test {
 protected:
  // The fixtures' disk sizes have the decimal point the installer sets.
  void SetUp() override { ProcessFormats().decimal_separator = '.'; }
};

// Whole reports, both widths, compared byte for byte with texts checked by
// hand: every section, the layout pass, the thread groups and the dump.
TEST_F(ReportTextTest, WholeReportMatchesFixture) {
  // Each architecture has its own expected file, and the file name is streamed into every failure
  // message.
  for (const auto& [architecture, file] : {std::pair{CpuArchitecture::kX86, "report_x86.txt"},
                                           std::pair{CpuArchitecture::kX64, "report_x64.txt"}}) {
    ReportFixture fixture(architecture);
    fixture.options.SetCallStackFlags(CallStackFlagSet(0x1F));
    const std::string expected = FixtureText(file);
    // ASSERT returns from the whole test, so an empty fixture text also skips the second
    // architecture instead of reporting a mismatch of the entire report.
    ASSERT_FALSE(expected.empty()) << file;
    EXPECT_EQ(Report(fixture), expected) << file;
  }
}

TEST_F(ReportTextTest, GeneralTextIsTheReportUpToTheCallStack) {
  ReportFixture fixture;
  const auto report = BuildReportText(fixture.input);
  // General is followed by exactly one CRLF and then the call stack header.
  EXPECT_TRUE(report.Whole.starts_with(report.General + "\r\nCall Stack Information:\r\n"));
  EXPECT_TRUE(report.General.starts_with("CrashLog 5.1.3\r\n\r\nApplication:\r\n"));
}

TEST_F(ReportTextTest, ItemsSwitchedOffKeepTheNumbersOfTheOthers) {
  ReportFixture fixture;
  // General fields are a bit set; resetting a bit switches that item off.
  auto fields = fixture.options.GeneralFields();
  fields.reset(5);  // 2.1 the date
  fields.reset(7);  // 2.3 the module
  fixture.options.SetGeneralFields(fields);
  const std::string exception = Section(Report(fixture), "Exception");
  EXPECT_EQ(exception.find("2.1 "), std::string::npos);
  EXPECT_EQ(exception.find("2.3 "), std::string::npos);
  // Items 2.2 and 2.5 keep their numbers while 2.1 and 2.3 are gone, so each item has a fixed
  // number that does not depend on which items are written.
  EXPECT_NE(exception.find("\r\n  2.2 Address: 00401A2B\r\n"), std::string::npos);
  EXPECT_NE(exception.find("\r\n  2.5 Message: Impossible"), std::string::npos) << exception;
}

TEST_F(ReportTextTest, HeaderWithoutWrittenItemsDisappears) {
  struct Case {
    const char* reason;
    std::vector<int> off;
    bool windowed;
    const char* gone;
  };
  // Each case switches items off, or makes the program non-windowed, and names the header that
  // must then vanish.
  const Case cases[] = {
      {"every Network item off", {27, 28, 29, 30, 31, 32}, true, "Network:"},
      {"console programs write no active controls", {}, false, "Active Controls:"},
      {"every Application item off", {0, 1, 2, 3, 4}, true, "Application:"},
  };
  for (const auto& c : cases) {
    ReportFixture fixture;
    auto fields = fixture.options.GeneralFields();
    for (int bit : c.off) fields.reset(static_cast<std::size_t>(bit));
    fixture.options.SetGeneralFields(fields);
    // Only the console case sets Windowed to false, which is what removes Active Controls.
    fixture.input.Application.Windowed = c.windowed;
    const auto general = BuildReportText(fixture.input).General;
    EXPECT_EQ(general.find(c.gone), std::string::npos) << c.reason;
    // No header leaves a double empty line behind.
    EXPECT_EQ(general.find("\r\n\r\n\r\n"), std::string::npos) << c.reason;
    // Computer must still be there, so a General text that came out empty cannot pass the checks
    // above.
    EXPECT_NE(general.find("Computer:"), std::string::npos) << c.reason;
  }
}

TEST_F(ReportTextTest, DashLineIsAsLongAsTheLongestAlignedLine) {
  ReportFixture fixture;
  fixture.input.System.UserName = "un utilisateur au nom vraiment très long de la clinique";
  const std::string computer = Section(Report(fixture), "Computer");
  // Built the same way the report aligns items (two spaces, number, label padded to the colon
  // column, value); the long user name makes this the section's longest line.
  const std::string longest = "  4.2 User          : " + fixture.input.System.UserName;
  EXPECT_NE(computer.find("\r\n" + longest + "\r\n"), std::string::npos) << computer;
  // The dash line under the header must have exactly as many characters as that longest line.
  EXPECT_TRUE(computer.starts_with("Computer:\r\n" + std::string(longest.size(), '-') + "\r\n"))
      << computer;
}

TEST_F(ReportTextTest, OtherAndRequestSectionsFollowTheGeneralSection) {
  ReportFixture fixture;
  fixture.input.OtherText = "Clinique: Saint-Roch\r\nPoste 4";
  fixture.input.RequestText = "  J'ai cliqué sur Procéder.  \r\n";
  const auto general = BuildReportText(fixture.input).General;
  // The dash lines match the longest item line: "  7.1 : Clinique:_Saint-Roch" has 28 characters
  // and 28 dashes. A colon followed by a space inside a value is written as ":_". A continuation
  // line is indented to the value column. The request text loses its surrounding spaces and its
  // trailing CRLF.
  const std::string expected =
      "\r\n\r\nOther Information:\r\n"
      "----------------------------\r\n"
      "  7.1 : Clinique:_Saint-Roch\r\n"
      "        Poste 4\r\n"
      "\r\n"
      "Request:\r\n"
      "---------------------------------\r\n"
      "  8.1 : J'ai cliqué sur Procéder.\r\n";
  EXPECT_TRUE(general.ends_with(expected)) << general;
}

TEST_F(ReportTextTest, ExceptionAddressZeroLeavesTheItemEmpty) {
  ReportFixture fixture;
  // A zero address still writes the item label, with an empty value.
  fixture.input.Exception.Address = 0;
  EXPECT_NE(Report(fixture).find("\r\n  2.2 Address: \r\n"), std::string::npos);
}

TEST_F(ReportTextTest, CpuSectionWithoutContextOrWithoutOption) {
  ReportFixture fixture;
  // Without register values every register prints as question marks, and no dump lines follow the
  // header.
  fixture.input.Cpu.Registers.reset();
  std::string report = Report(fixture);
  EXPECT_NE(report.find(
                "Registers:\r\n-----------------------------\r\n"
                "EAX: ????       EDI: ????    \r\n"
                "EBX: ????       ESI: ????    \r\n"
                "ECX: ????       ESP: ????    \r\n"
                "EDX: ????       EIP: ????    \r\n\r\n"
                "Stack:               Memory Dump:\r\n"
                "------------------   "
                "---------------------------------------------------------------------------\r\n"),
            std::string::npos);
  EXPECT_TRUE(report.ends_with("-----------\r\n")) << "no dump lines without a stack pointer";

  // With both sections switched off, their headers are still written, each with a dash line as
  // long as the header and no item lines.
  fixture.options.SetLogFlags(
      fixture.options.LogFlags().Without(LogFlag::kCpuSection).Without(LogFlag::kModulesSection));
  report = Report(fixture);
  EXPECT_TRUE(
      report.ends_with("\r\nModules Information:\r\n--------------------\r\n\r\n"
                       "Registers:\r\n----------\r\n\r\n"));
}

TEST_F(ReportTextTest, UnreadableMemoryWritesNoDumpLines) {
  ReportFixture fixture;
  // Without code bytes the registers are still printed, but nothing follows the Stack and Memory
  // Dump header.
  fixture.input.Cpu.CodeBytes.reset();
  EXPECT_TRUE(Report(fixture).ends_with(
      "EDX: 00000066   EIP: 00401A2B\r\n\r\n"
      "Stack:               Memory Dump:\r\n"
      "------------------   "
      "---------------------------------------------------------------------------\r\n"));
}

TEST_F(ReportTextTest, CallStackShowsOnlyTheKindsTheOptionsAllow) {
  struct Case {
    const char* reason;
    CallStackFlagSet flags;
    bool exports;
    bool packages;
  };
  // The first case uses an empty flag set, so entries of either export kind are left out; each of
  // the other cases allows just one kind.
  const Case cases[] = {
      {"symbol table entries only", {}, false, false},
      {"plain export names", {CallStackFlag::kShowExportNames}, true, false},
      {"qualified export names", {CallStackFlag::kShowPackageNames}, false, true},
  };
  for (const auto& c : cases) {
    ReportFixture fixture;
    fixture.options.SetCallStackFlags(c.flags);
    const std::string report = Report(fixture);
    EXPECT_EQ(report.find("RegisterWaitForInputIdle") != std::string::npos, c.exports) << c.reason;
    EXPECT_EQ(report.find("Synchronize") != std::string::npos, c.packages) << c.reason;
    EXPECT_EQ(report.find("|00401F00|"), std::string::npos)
        << "module-only entries are never shown";
    EXPECT_EQ(report.find("812["), std::string::npos) << "no line offsets without the option";
  }
}

// A routine inlined at an address is a row of its own before the routine it
// was inlined into, with its own unit and line; only the latter shows the
// address.
TEST_F(ReportTextTest, InlinedRoutineIsARowWithoutAddressBeforeItsCaller) {
  ReportFixture fixture;
  // A copy of the first entry, marked inlined and given its own unit, class, routine and line, is
  // inserted in front of it.
  TCrashDebugInfo inlined = fixture.stack.front();
  inlined.Inlined = true;
  inlined.UnitName = "installation_run.cpp";
  inlined.ClassName = "InstallationRun";
  inlined.ProcedureName = "PrepareFolder";
  inlined.Line = 104;
  fixture.stack.insert(fixture.stack.begin(), inlined);
  const std::string table = Section(Report(fixture), "Call Stack Information");
  // The inlined row has a blank address column but the same module as its caller.
  const std::size_t inlined_row = table.find(
      "|        |setup.exe   |installation_run.cpp|InstallationRun|PrepareFolder           |104 |");
  const std::size_t caller_row = table.find(
      "|00401A2B|setup.exe   |Unit1.pas           |TForm1         |SpeedButton7Click       |812 |");
  EXPECT_NE(inlined_row, std::string::npos) << table;
  EXPECT_NE(caller_row, std::string::npos) << table;
  EXPECT_LT(inlined_row, caller_row) << "innermost first";
}

TEST_F(ReportTextTest, EmptyCallStackStillWritesTheTable) {
  ReportFixture fixture;
  fixture.stack.clear();
  const std::string table = Section(Report(fixture), "Call Stack Information");
  // With no rows, each column is as wide as its header label (8, 6, 4, 5, 16 and 4), plus 7 for
  // the bars: 50 dashes. The closing dash line follows the header's lower line directly.
  const std::string dashes(8 + 6 + 4 + 5 + 16 + 4 + 7, '-');
  EXPECT_EQ(table, "Call Stack Information:\r\n" + dashes +
                       "\r\n|Address |Module|Unit|Class|Procedure/Method|Line|\r\n" + dashes +
                       "\r\n" + dashes + "\r\n");
}

TEST_F(ReportTextTest, ConsoleFormStartsWithTheIntroduction) {
  ReportFixture fixture;
  const std::string report = Report(fixture);
  EXPECT_EQ(ConsoleReportText(fixture.options, report),
            "An error has occurred during program execution.\r\n"
            "Please read the following information for further details.\r\n\r\n" +
                report);
}

// The report is what the log reader parses: its items read back by number.
TEST_F(ReportTextTest, ItemsReadBackByNumber) {
  ReportFixture fixture;
  const std::string report = Report(fixture);
  // ReportItem returns an item's value as written, so 2.5 keeps its ":_" and its continuation
  // lines joined by CRLF.
  EXPECT_EQ(ReportItem(report, "1.3"), "26.0.0.0");
  EXPECT_EQ(ReportItem(report, "2.5"),
            "Impossible de créer le dossier:_C:\\Quorvane\r\n.\r\nAccès refusé.");
  EXPECT_EQ(ReportItem(report, "6.5"), "008.008.008.008 - 000.000.000.000");
  // ReportItemEquals is checked against the input message with a period appended.
  EXPECT_TRUE(ReportItemEquals(report, "2.5", fixture.input.Exception.Message + "."));
}

}  // namespace
}  // namespace hv
