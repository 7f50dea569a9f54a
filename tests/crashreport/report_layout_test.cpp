/*
 * Tests two parts of the report text. TLogItem lays out a numbered section: each header's number
 * is the constructor value plus its header count, items are numbered within their header even when
 * hidden, and headers with no shown item vanish. Names are padded to the longest shown one, and
 * each block's dashes match its longest line. ExceptionTypeText and ExceptionMessageText turn
 * exception facts into the type and message lines, rebuilding access violations in the runtime's
 * French wording with addresses sized for the architecture.
 */
#include "crashreport/report/report_layout.h"

#include <gtest/gtest.h>

#include "crashreport/machine/cpu_architecture.h"
#include "crashreport/report/exception_facts.h"

namespace hv {
namespace {

TEST(ReportLayoutTest, BlockIsAlignedAndDashedToItsLongestLine) {
  TLogItem section(3);
  section.AddHeader("Computer");
  section.AddItem("Name", "POSTE1");
  section.AddItem("Total Memory", "512 Mb");
  section.AddItem("Skipped", "x", false);
  section.AddItem("Up", "1 minute, 2 seconds");
  // The dashes match the longest line: 6 for "  4.4 ", 12 for the name padded to "Total Memory", 2
  // for ": " and 19 for the value, 39 in all. The hidden item still uses the number 4.3.
  EXPECT_EQ(section.Text(),
            "Computer:\r\n"
            "---------------------------------------\r\n"
            "  4.1 Name        : POSTE1\r\n"
            "  4.2 Total Memory: 512 Mb\r\n"
            "  4.4 Up          : 1 minute, 2 seconds\r\n");
}

TEST(ReportLayoutTest, MultiLineValueIsIndentedUnderItsFirstCharacter) {
  TLogItem section(1);
  section.AddHeader("Exception");
  section.AddItem("Type", "EInOutError");
  section.AddItem("Message", "Ligne 1: suite\r\n\r\n   \nLigne 4: a: b\rfin");
  // The value column starts 15 characters in, after "  2.2 Message: ". Each ": " inside the value
  // becomes ":_", blank or space-only lines become ".", and \r\n, \r and \n each end a line.
  EXPECT_EQ(section.Text(),
            "Exception:\r\n"
            "-----------------------------\r\n"
            "  2.1 Type   : EInOutError\r\n"
            "  2.2 Message: Ligne 1:_suite\r\n"
            "               .\r\n"
            "               .\r\n"
            "               Ligne 4:_a:_b\r\n"
            "               fin\r\n");
}

TEST(ReportLayoutTest, HeadersWithoutItemsVanishWithTheirEmptyLine) {
  TLogItem section(0);
  section.AddHeader("A");
  section.AddItem("x", "1", false);
  section.AddHeader("B");
  section.AddItem("y", "2");
  section.AddHeader("C");
  section.AddHeader("D");
  section.AddItem("z", "3");
  // A vanishes because its only item is hidden, and C because it has none, yet the numbering still
  // counts them: B is 2 and D is 4. Each block gets its own dashes, with an empty line between
  // blocks.
  EXPECT_EQ(section.Text(),
            "B:\r\n"
            "----------\r\n"
            "  2.1 y: 2\r\n"
            "\r\n"
            "D:\r\n"
            "----------\r\n"
            "  4.1 z: 3\r\n");
}

TEST(ReportLayoutTest, HeaderLongerThanItsItemsSetsTheDashes) {
  TLogItem section(0);
  section.AddHeader("A very long header text");
  section.AddItem("a", "b");
  // The header with its colon is 24 characters, longer than the 10 of "  1.1 a: b", so the block
  // gets 24 dashes.
  EXPECT_EQ(section.Text(),
            "A very long header text:\r\n------------------------\r\n  1.1 a: b\r\n");
}

TEST(ExceptionMessageTest, MessageRules) {
  struct Case {
    const char* reason;
    ExceptionFacts facts;
    const char* type;
    const char* message;
  };
  // From the expected texts: the first facts describe a read of 0x10 by code inside a module with
  // short and long names, and the second a write by code outside any module.
  AccessViolationFacts in_module{false, 0x00401A2B, 0x00000010, true, "SETUP~1.EXE", "setup.exe"};
  AccessViolationFacts written{true, 0x7C910000, 0xDEADBEEF, false, "", ""};
  const Case cases[] = {
      {"a runtime exception keeps its message and gets a full stop",
       {ExceptionFacts::Kind::kRuntimeException, "EFCreateError", "Cannot create file", 0, "",
        std::nullopt},
       "EFCreateError",
       "Cannot create file."},
      {"a message ending with a full stop is kept",
       {ExceptionFacts::Kind::kRuntimeException, "Exception", "Fin.", 0, "", std::nullopt},
       "Exception",
       "Fin."},
      {"an object of another class has no message",
       {ExceptionFacts::Kind::kOtherObject, "TObject", "ignored", 0, "", std::nullopt},
       "TObject",
       "Unknown error message."},
      {"no object at all",
       {ExceptionFacts::Kind::kNoObject, "", "", 0, "", std::nullopt},
       "Unknown exception type.",
       "Unknown error message."},
      {"an access violation in a module is rebuilt in the runtime's words",
       {ExceptionFacts::Kind::kRuntimeException, "EAccessViolation", "Access violation", 0, "",
        in_module},
       "EAccessViolation",
       "Violation d'accès à l'adresse 00401A2B dans le module 'SETUP~1.EXE'. Lecture de l'adresse "
       "00000010."},
      {"an identical text is rebuilt with the long module name",
       {ExceptionFacts::Kind::kRuntimeException, "EAccessViolation",
        "Violation d'accès à l'adresse 00401A2B dans le module 'SETUP~1.EXE'. Lecture de l'adresse "
        "00000010",
        0, "", in_module},
       "EAccessViolation",
       "Violation d'accès à l'adresse 00401A2B dans le module 'setup.exe'. Lecture de l'adresse "
       "00000010."},
      {"a write outside any module",
       {ExceptionFacts::Kind::kRuntimeException, "EAccessViolation", "", 0, "", written},
       "EAccessViolation",
       "Violation d'accès à l'adresse 7C910000. Ecriture de l'adresse DEADBEEF."},
  };
  // Every case uses 32-bit addresses of 8 hex digits.
  for (const auto& c : cases) {
    EXPECT_EQ(ExceptionTypeText(c.facts), c.type) << c.reason;
    EXPECT_EQ(ExceptionMessageText(c.facts, CpuArchitecture::kX86), c.message) << c.reason;
  }
  // The write case on 64-bit pads each address to 16 hex digits.
  EXPECT_EQ(
      ExceptionMessageText(cases[6].facts, CpuArchitecture::kX64),
      "Violation d'accès à l'adresse 000000007C910000. Ecriture de l'adresse 00000000DEADBEEF.");
}

// A std exception becomes a runtime exception of class Exception carrying its what() text. A
// thrown int gives no class and so the unknown type text.
TEST(ExceptionMessageTest, FactsFromCaughtExceptions) {
  const auto from_std = ExceptionFactsFrom(std::make_exception_ptr(std::runtime_error("boom")));
  EXPECT_EQ(from_std.ObjectKind, ExceptionFacts::Kind::kRuntimeException);
  EXPECT_EQ(from_std.ClassName, "Exception");
  EXPECT_EQ(from_std.Message, "boom");
  const auto from_value = ExceptionFactsFrom(std::make_exception_ptr(42));
  EXPECT_EQ(ExceptionTypeText(from_value), "Unknown exception type.");
}

}  // namespace
}  // namespace hv
