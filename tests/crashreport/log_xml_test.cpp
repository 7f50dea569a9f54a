/*
 * Tests the XML export of crash logs. XmlWriter writes elements and attributes into a Stream, with
 * two-space indentation and CRLF lines, escaping attribute values as decimal character references
 * read as Windows-1252. WriteLogXml wraps every parsed report in a Doc element, while
 * WriteReportXml writes one report's Log element into an open writer. The helpers render into a
 * MemoryStream and return its text after Finish. Further tests cover version comparison, register
 * lines read from the file, streaming with bounded writes and very long multi-line values.
 */
#include "crashreport/log/log_xml.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/memory_stream.h"
#include "crashreport/log/log_file.h"
#include "crashreport/machine/cpu_architecture.h"
#include "crashreport/report/report_text.h"
#include "tests/crashreport/fixture_file.h"
#include "tests/crashreport/report_fixture.h"
#include "tests/support/scratch_folder.h"

namespace hv {
namespace {

// Renders a whole log; an empty list gives "<Doc/>" followed by CRLF.
std::string LogXml(const std::vector<std::string>& reports) {
  MemoryStream out;
  WriteLogXml(reports, out);
  return std::string(out.View());
}

// One report's Log element alone.
std::string ReportXml(const std::string& report) {
  MemoryStream out;
  XmlWriter xml(out);
  WriteReportXml(report, xml);
  xml.Finish();
  return std::string(out.View());
}

// An element holding one attribute of this value.
std::string AttributeXml(std::string_view value) {
  MemoryStream out;
  XmlWriter xml(out);
  xml.StartElement("A");
  xml.Attribute("V", value);
  xml.EndElement();
  xml.Finish();
  return std::string(out.View());
}

TEST(XmlWriterTest, AttributeEscaping) {
  struct Case {
    const char* reason;
    std::string value;
    const char* expected;
  };
  // Escaped characters become "&#" plus at least three decimal digits, so '<' is "&#060;" and the
  // byte 0xE9 is "&#233;"; control bytes that XML 1.0 cannot carry become '?', while CR, LF, tab
  // and DEL are escaped.
  const Case cases[] = {
      {"less-than sign", "a<b", "a&#060;b"},
      {"e with acute accent", "\xE9t\xE9", "&#233;t&#233;"},
      {"Windows-1252 punctuation is no C1 control character", "\x92 \x80 \x85 \x9C \x96 \x99",
       "&#8217; &#8364; &#8230; &#339; &#8211; &#8482;"},
      {"bytes that Windows-1252 leaves undefined keep their value", "\x81\x8D\x8F\x90\x9D",
       "&#129;&#141;&#143;&#144;&#157;"},
      {"the other markup characters", "\"&'>", "&#034;&#038;&#039;&#062;"},
      {"line ends, tab and DEL", std::string("\r\n\t\x7F", 4), "&#013;&#010;&#009;&#127;"},
      {"control characters that XML 1.0 cannot carry", std::string("a\0\x01\x0B\x1F", 5), "a????"},
      {"plain text and blanks", "C:\\Quorvane 26", "C:\\Quorvane 26"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AttributeXml(c.value), "<A V=\"" + std::string(c.expected) + "\"/>\r\n") << c.reason;
}

TEST(XmlWriterTest, ElementsAndIndentation) {
  MemoryStream out;
  XmlWriter xml(out);
  xml.StartElement("Doc");
  xml.StartElement("Log");
  xml.Attribute("Version", "5.1.3");
  xml.StartElement("Empty");
  xml.EndElement();
  xml.StartElement("Item");
  xml.Attribute("Kind", "x");
  xml.EndElement();
  xml.EndElement();
  xml.EndElement();
  xml.Finish();
  // An element with no children closes itself, and each level adds two spaces of indentation.
  EXPECT_EQ(out.View(),
            "<Doc>\r\n"
            "  <Log Version=\"5.1.3\">\r\n"
            "    <Empty/>\r\n"
            "    <Item Kind=\"x\"/>\r\n"
            "  </Log>\r\n"
            "</Doc>\r\n");
  EXPECT_EQ(LogXml({}), "<Doc/>\r\n") << "a log without reports";
}

TEST(LogXmlTest, HandWrittenLogExport) {
  const auto reports = ParseLogText(testing::FixtureText("handwritten.clf"));
  ASSERT_EQ(reports.size(), 2u);
  // The export of the fixture log must match the stored XML fixture byte for byte.
  EXPECT_EQ(LogXml(reports), testing::FixtureText("handwritten.xml"));
}

// A report built here, stored, read back by its item numbers and exported:
// every section arrives in the XML with its values.
TEST(LogXmlTest, RoundTripOfABuiltReport) {
  ProcessFormats().decimal_separator = '.';  // as the installer sets it
  testing::ReportFixture fixture;
  fixture.options.SetCallStackFlags(CallStackFlagSet(0x1F));
  fixture.input.OtherText = "Poste: 4";
  const std::string report = BuildReportText(fixture.input).Whole;
  hv::testing::ScratchFolder folder("crashreport");
  TLogFile log;
  log.Open(folder.File("setup.clf"), false);
  log.Add(report, 32);
  log.Save();
  log.Close();
  // Reopened read-only so that the lookups and the export read what was written to the file.
  log.Open(folder.File("setup.clf"), true);
  ASSERT_EQ(log.Count(), 1);
  EXPECT_EQ(log.ReadItem(0, "4.1"), "POSTE-ACCUEIL-0");
  EXPECT_EQ(log.ReadItem(0, "7.1"), "Poste: 4") << "a one-line value is stored as given";
  log.ExportXml(folder.File("setup.xml"));
  const std::string xml = testing::FileText(folder.File("setup.xml"));

  const auto contains = [&xml](const std::string& part) {
    EXPECT_NE(xml.find(part), std::string::npos) << part;
  };
  contains(
      "<Doc>\r\n  <Log Version=\"5.1.3\">\r\n    <General>\r\n      <Group ID=\"1\" "
      "Label=\"Application\">\r\n");
  contains(
      "        <Line ID=\"1.4\" Label=\"Parameters\" Value=\"&#034;/silent&#034; "
      "&#034;C:\\Quorvane&#034;\"/>\r\n");
  // The message's empty line comes out as two escaped CRLF pairs.
  contains(
      "<Line ID=\"2.5\" Label=\"Message\" Value=\"Impossible de cr&#233;er le dossier: "
      "C:\\Quorvane&#013;&#010;&#013;&#010;Acc&#232;s refus&#233;.\"/>");
  contains("<Group ID=\"7\" Label=\"Other Information\">");
  contains(
      "<ExceptionThread ID=\"1204\" Priority=\"0\" Class=\"\" MainThread=\"True\">\r\n"
      "        <Line Address=\"00401A2B\" Module=\"setup.exe\" Unit=\"Unit1.pas\" Class=\"TForm1\" "
      "Procedure=\"SpeedButton7Click\" Number=\"812\" Offset=\"14\"/>\r\n");
  contains("<CallingThread ID=\"1000\" Priority=\"??\" Class=\"\" MainThread=\"False\">");
  contains("<RunningThread ID=\"1100\" Priority=\"-1\" Class=\"TWorker\" MainThread=\"False\">");
  contains("Procedure=\"RegisterWaitForInputIdle\" Number=\"\"/>");
  contains(
      "<Module Handle=\"7C800000\" Name=\"kernel32.dll\" Description=\"Windows NT BASE API Client "
      "DLL\" "
      "Version=\"\" Size=\"989696\" Modified=\"2026-03-04 05:06:07\" Path=\"C:\\\"/>");
  contains(
      "<Registers EAX=\"00000011\" EBX=\"00000033\" ECX=\"00000055\" EDX=\"00000066\" "
      "EDI=\"00000022\" ESI=\"00000044\" ESP=\"0012F000\" EIP=\"00401A2B\"/>");
  // The stored layout pads the adapters' columns; the value is read as item
  // lookup reads it.
  ASSERT_EQ(log.ReadItem(0, "6.6"), "ON              - OFF");
  contains("<Line ID=\"6.6\" Label=\"DHCP\" Value=\"ON              - OFF\"/>");
  contains("<Line Address=\"0012F03C\" Value=\"3F3E3D3C\"/>");
  contains(
      "<Line Address=\"00401AEB\" Bytes=\"3F 3E 3D 3C 3B 3A 39 38 37 36 35 34 33 32 31 30\" "
      "Chars=\"?&#062;=&#060;;:9876543210\"/>");
  // The built report has version 5.1.3, so the group kept only for reports older than 5.0.0 is
  // absent.
  EXPECT_EQ(xml.find("HoToReproduce"), std::string::npos) << "only reports older than 5.0.0";
  EXPECT_TRUE(xml.ends_with("  </Log>\r\n</Doc>\r\n"));
}

TEST(LogXmlTest, VersionsCompareByNumber) {
  // Components compare as numbers, so "10" is above "5", and a version with fewer components ranks
  // below one that extends it.
  EXPECT_LT(CompareVersions("4.2.0", "5.0.0"), 0);
  EXPECT_LT(CompareVersions("5.0", "5.0.1"), 0);
  EXPECT_GT(CompareVersions("10.0.0", "5.0.0"), 0);
  EXPECT_EQ(CompareVersions("5.1.3", "5.1.3"), 0);
}

TEST(LogXmlTest, RegistersWithoutContextAreLeftOut) {
  testing::ReportFixture fixture(CpuArchitecture::kX64);
  fixture.input.Cpu.Registers.reset();
  // Without a register context the x64 report still yields an empty Registers element.
  const auto xml = ReportXml(BuildReportText(fixture.input).Whole + "\r\n\r\n\r\n");
  EXPECT_NE(xml.find("<Registers/>"), std::string::npos) << xml;
  fixture.input.Cpu = {};
  testing::ReportFixture with_context(CpuArchitecture::kX64);
  const auto full = ReportXml(BuildReportText(with_context.input).Whole);
  // With a context each x64 register is written as 16 hex digits.
  EXPECT_NE(
      full.find("<Registers RAX=\"0000000000000011\" RBX=\"0000000000000033\" "
                "RCX=\"0000000000000055\" RDX=\"0000000000000066\" RDI=\"0000000000000022\" "
                "RSI=\"0000000000000044\" RSP=\"000000000012F000\" RIP=\"0000000000401A2B\"/>"),
      std::string::npos)
      << full;
}

// The smallest report the reader takes, with these register lines.
std::string ReportWithRegisters(const std::string& register_lines) {
  // Holds only a header, an empty call stack table, an empty module section and the register
  // section, so the register lines are the only content that varies.
  return "CrashLog 5.1.3\r\n\r\nCall Stack Information:\r\n---\r\n|Address|\r\n---\r\n---\r\n\r\n"
         "Modules Information:\r\n---\r\n\r\nRegisters:\r\n---\r\n" +
         register_lines + "\r\n";
}

TEST(LogXmlTest, RegisterNamesFromTheFileAreCheckedAsNames) {
  struct Case {
    const char* reason;
    std::string lines;
    const char* expected;
  };
  // Only known upper-case register names become attributes, a repeated name keeps its first value,
  // and a name holding markup or blanks is dropped along with its value.
  const Case cases[] = {
      {"markup in a name would end the element", "EAX: 1   E\"/><x y=\"1: 2\r\n<EBX: 3   ECX: 4",
       "<Registers EAX=\"1\" ECX=\"4\"/>"},
      {"a name given twice would make two attributes of one name", "EDX: 5   EDX: 6\r\nEDX: 7",
       "<Registers EDX=\"5\"/>"},
      {"no name, blanks and lower case are no register names", ": 1   e ax: 2   eax: 3   EAX : 4",
       "<Registers EAX=\"4\"/>"},
      {"names that are no registers", "EFL: 1   Version: 2   EIP: 3", "<Registers EIP=\"3\"/>"},
  };
  for (const auto& c : cases) {
    const std::string xml = ReportXml(ReportWithRegisters(c.lines));
    EXPECT_NE(xml.find(c.expected), std::string::npos) << c.reason << "\n" << xml;
  }
}

// Keeps only how much it was given, and the most at once.
class CountingStream final : public Stream {
 public:
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void*, std::size_t count) override {
    total += count;
    largest = std::max(largest, count);
    return count;
  }
  std::int64_t Seek(std::int64_t, Origin) override { return static_cast<std::int64_t>(total); }
  std::int64_t Size() const override { return static_cast<std::int64_t>(total); }
  void SetSize(std::int64_t) override {}

  std::size_t total = 0;
  std::size_t largest = 0;
};

// Each row of a table becomes an element some thirty times its size: a log
// of many rows is written out as it is read, never gathered first, so that
// a log at the size limit can be exported inside a crashed 32-bit program.
TEST(LogXmlTest, ExportIsWrittenAsItIsRead) {
  std::string report =
      "CrashLog 5.1.3\r\n\r\nCall Stack Information:\r\n---\r\n|Address|\r\n---\r\n---\r\n\r\n"
      "Modules Information:\r\n---\r\n|Handle|\r\n---\r\n";
  // A hundred thousand empty module rows, each exported as a Module element with seven empty
  // attributes.
  constexpr std::size_t kRows = 100000;
  for (std::size_t i = 0; i < kRows; ++i) report += "|\r\n";
  report += "---\r\n";
  CountingStream out;
  WriteLogXml({report}, out);
  const std::string_view row =
      "    <Module Handle=\"\" Name=\"\" Description=\"\" Version=\"\" Size=\"\" Modified=\"\" "
      "Path=\"\"/>\r\n";
  // The whole output exceeds the rows' element text, while no single write passes 128 KiB, so the
  // writer must hand out its output in bounded pieces.
  EXPECT_GT(out.total, kRows * row.size());
  EXPECT_LE(out.largest, 128u * 1024) << "written in pieces of a bounded size";
}

// A multi-line value of a few megabytes, as a hostile or damaged log may
// hold: the clean-up gives every line back, the empty ones included.
TEST(LogXmlTest, LongMultiLineValueComesBackWhole) {
  // The value is framed by '.' lines: the one on the item line and the one after the last line add
  // nothing to it.
  std::string stored = "  2.5 Message: .\r\n";
  std::string expected;           // as the export escapes it
  constexpr int kLines = 200001;  // ends on a line with text
  for (int i = 0; i < kLines; ++i) {
    const bool empty = i % 2 == 1;
    // Continuation lines are indented to the value column; an empty line is stored as '.', and the
    // '_' after the colon comes back as a blank.
    stored += empty ? "               .\r\n" : "               a:_b\r\n";
    // For example, three stored lines "a:_b", ".", "a:_b" give "a: b", two escaped CRLF pairs,
    // then "a: b".
    if (i > 0) expected += "&#013;&#010;";
    if (!empty) expected += "a: b";
  }
  stored += "               .\r\n";
  const std::string report = "CrashLog 5.1.3\r\n\r\nException:\r\n----------\r\n" + stored +
                             "\r\nCall Stack Information:\r\n---\r\n|Address|\r\n---\r\n---\r\n";
  const std::string xml = ReportXml(report);
  const std::string start = "<Line ID=\"2.5\" Label=\"Message\" Value=\"";
  const auto at = xml.find(start);
  ASSERT_NE(at, std::string::npos);
  const auto value_at = at + start.size();
  // The value ends at the first '"', because every quote inside an attribute value is escaped.
  const auto end = xml.find('"', value_at);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(end - value_at, expected.size());
  EXPECT_TRUE(xml.compare(value_at, end - value_at, expected) == 0);
}

}  // namespace
}  // namespace hv
