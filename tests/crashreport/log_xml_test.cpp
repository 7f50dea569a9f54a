#include "crashreport/log/log_xml.h"

#include <gtest/gtest.h>

#include "crashreport/log/log_file.h"
#include "crashreport/report/report_text.h"
#include "tests/crashreport/fixture_file.h"
#include "tests/crashreport/report_fixture.h"
#include "tests/support/scratch_folder.h"

namespace hv {
namespace {

TEST(XmlItemTest, AttributeEscaping) {
  struct Case {
    const char* reason;
    std::string value;
    const char* expected;
  };
  const Case cases[] = {
      {"less-than sign", "a<b", "a&#060;b"},
      {"e with acute accent", "\xE9t\xE9", "&#233;t&#233;"},
      {"the other markup characters", "\"&'>", "&#034;&#038;&#039;&#062;"},
      {"control characters and DEL", std::string("\r\n\t\x7F", 4), "&#013;&#010;&#009;&#127;"},
      {"plain text and blanks", "C:\\Quorvane 26", "C:\\Quorvane 26"},
  };
  for (const auto& c : cases) EXPECT_EQ(XmlEscaped(c.value), c.expected) << c.reason;
}

TEST(XmlItemTest, ElementsAndIndentation) {
  TXMLItem doc("Doc");
  TXMLItem& log = doc.AddChild("Log");
  log.AddAttribute("Version", "5.1.3");
  log.AddChild("Empty");
  TXMLItem& text = log.AddChild("Text");
  text.SetText("a<b");
  text.AddAttribute("Kind", "x");
  EXPECT_EQ(doc.Text(),
            "<Doc>\r\n"
            "  <Log Version=\"5.1.3\">\r\n"
            "    <Empty/>\r\n"
            "    <Text Kind=\"x\">a&#060;b</Text>\r\n"
            "  </Log>\r\n"
            "</Doc>\r\n");
}

TEST(LogXmlTest, HandWrittenLogExport) {
  const auto reports = ParseLogText(testing::FixtureText("handwritten.clf"));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(LogXmlText(reports), testing::FixtureText("handwritten.xml"));
}

// A report built here, stored, read back by its item numbers and exported:
// every section arrives in the XML with its values.
TEST(LogXmlTest, RoundTripOfABuiltReport) {
  ProcessFormats().decimal_separator = '.';  // as the installer sets it
  testing::ReportFixture fixture;
  fixture.options.SetCallStackFlags(0x1F);
  fixture.input.OtherText = "Poste: 4";
  const std::string report = BuildReportText(fixture.input).Whole;
  hv::testing::ScratchFolder folder("crashreport");
  TLogFile log;
  log.Open(folder.File("setup.clf"), false);
  log.Add(report, 32);
  log.Save();
  log.Close();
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
      "<Registers EAX=\"00000011\" EDI=\"00000022\" EBX=\"00000033\" ESI=\"00000044\" "
      "ECX=\"00000055\" "
      "ESP=\"0012F000\" EDX=\"00000066\" EIP=\"00401A2B\"/>");
  contains("<Line Address=\"0012F03C\" Value=\"3F3E3D3C\"/>");
  contains(
      "<Line Address=\"00401AEB\" Bytes=\"3F 3E 3D 3C 3B 3A 39 38 37 36 35 34 33 32 31 30\" "
      "Chars=\"?&#062;=&#060;;:9876543210\"/>");
  EXPECT_EQ(xml.find("HoToReproduce"), std::string::npos) << "only reports older than 5.0.0";
  EXPECT_TRUE(xml.ends_with("  </Log>\r\n</Doc>\r\n"));
}

TEST(LogXmlTest, VersionsCompareByNumber) {
  EXPECT_LT(CompareVersions("4.2.0", "5.0.0"), 0);
  EXPECT_LT(CompareVersions("5.0", "5.0.1"), 0);
  EXPECT_GT(CompareVersions("10.0.0", "5.0.0"), 0);
  EXPECT_EQ(CompareVersions("5.1.3", "5.1.3"), 0);
}

TEST(LogXmlTest, RegistersWithoutContextAreLeftOut) {
  testing::ReportFixture fixture(CpuArchitecture::kX64);
  fixture.input.Cpu.Registers.reset();
  const auto xml = ReportXml(BuildReportText(fixture.input).Whole + "\r\n\r\n\r\n")->Text();
  EXPECT_NE(xml.find("<Registers/>"), std::string::npos) << xml;
  fixture.input.Cpu = {};
  testing::ReportFixture with_context(CpuArchitecture::kX64);
  const auto full = ReportXml(BuildReportText(with_context.input).Whole)->Text();
  EXPECT_NE(full.find("RAX=\"0000000000000011\""), std::string::npos);
  EXPECT_NE(full.find("RIP=\"0000000000401A2B\""), std::string::npos);
}

}  // namespace
}  // namespace hv
