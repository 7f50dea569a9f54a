/*
 * Checks the mailto helpers: which bytes MailtoEncode keeps and which it writes as %XX with
 * upper-case hex, the link MailtoUrl builds from recipients, subject and body, and how
 * MailtoCommandLine puts the link into a mail handler's command line.
 */
#include "crashreport/delivery/mailto_link.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

struct EncodeCase {
  const char* Why;
  std::string Text;
  const char* Encoded;
};

TEST(MailtoLink, KeepsDashDigitsLettersAndHighBytesAndEscapesTheRest) {
  const EncodeCase cases[] = {
      {"kept as they are", "Abz-09", "Abz-09"},
      {"blank, dot and line break escaped", "a b.\r\n", "a%20b%2E%0D%0A"},
      {"upper-case hex digits", "?&=%\"", "%3F%26%3D%25%22"},
      {"bytes from 128 up stay (Windows-1252 accents)", "\xE9t\xE9", "\xE9t\xE9"},
      {"control and zero bytes", std::string("\x01\0", 2), "%01%00"},
  };
  // Each case's Why is printed with a failure, so a broken case can be told from the others.
  for (const EncodeCase& c : cases) EXPECT_EQ(MailtoEncode(c.Text), c.Encoded) << c.Why;
}

TEST(MailtoLink, BuildsTheLinkWithEncodedSubjectAndBody) {
  // In the recipients, '@' and ';' stay as they are, while the dot and blank in the subject and
  // the line breaks in the body are escaped.
  EXPECT_EQ(
      MailtoUrl("support@quorvane.fr;dev@quorvane.fr", "Crash report.", "Hello\r\n\r\n\r\nReport"),
      "mailto:support@quorvane.fr;dev@quorvane.fr?Subject=Crash%20report%2E"
      "&Body=Hello%0D%0A%0D%0A%0D%0AReport");
}

TEST(MailtoLink, RecipientsCannotEndTheHandlersArgument) {
  // A quote in the recipients would close "%1" in the handler's command.
  EXPECT_EQ(MailtoUrl("a@b.fr\" /evil", "", ""), "mailto:a@b.fr%22%20%2Fevil?Subject=&Body=");
}

TEST(MailtoLink, PutsTheLinkInPlaceOfEveryPercentOne) {
  EXPECT_EQ(MailtoCommandLine("\"C:\\mail.exe\" /m \"%1\"", "mailto:x"),
            "\"C:\\mail.exe\" /m \"mailto:x\"");
  // Every "%1" is replaced, not only the first.
  EXPECT_EQ(MailtoCommandLine("mail.exe %1 %1", "u"), "mail.exe u u");
  // A command with no "%1" is returned unchanged, without the link.
  EXPECT_EQ(MailtoCommandLine("mail.exe", "u"), "mail.exe");
}

}  // namespace
}  // namespace hv
