/*
 * Checks the mail text that BuildMailMessage makes from a MailMessageInput: the whole MIME message
 * byte for byte, dot-stuffing of body lines whatever their line break, line breaks in headers
 * turned into blanks, recipient splitting and when MailBodyText appends the report. Each test
 * fills only the fields it needs and searches or compares the returned string.
 */
#include "crashreport/delivery/mail_message.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(MailMessage, IsTheMimeMessageByteForByte) {
  MailMessageInput input;
  input.DateText = "2026.12.13 06:05:09";
  input.Sender = "crashlog@quorvane.fr";
  // The CR LF and tab in the subject come out as one blank in the expected Subject header, so the
  // subject cannot start a header line of its own.
  input.Subject = "Error\r\n\tin install";
  input.Recipient = "support@quorvane.fr";
  input.Body = "Hello";
  input.TickCount = 123456;
  // 61 bytes of 'p' give one 80-character Base64 line for the first 60 bytes and "cA==" on its own
  // line for the last byte; 60 bytes of 'l' fill exactly one 80-character line.
  input.Attachments = {{"Screenshot.PNG", std::string(61, 'p')},
                       {"install.clf", std::string(60, 'l')}};
  const std::string p80 = Repeated("cHBw", 20);  // Base64 of 60 "p"
  const std::string l80 = Repeated("bGxs", 20);  // Base64 of 60 "l"
  // An upper-case ".PNG" still gets image/png and ".clf" gets application/octet-stream; the
  // Message-ID carries the TickCount, and the text ends with CR LF and a lone dot.
  const std::string expected =
      "Date: 2026.12.13 06:05:09\r\n"
      "From: <crashlog@quorvane.fr>\r\n"
      "Subject: Error in install\r\n"
      "To: <support@quorvane.fr>\r\n"
      "Content-Type: multipart/mixed; boundary=\"=_ueyfmbmznuruswjalwmwxxvylg\";\r\n"
      "MIME-Version: 1.0\r\n"
      "Message-ID: <123456@crashlog.helvin.invalid>\r\n"
      "\r\n"
      "This is a multi-part message in MIME format\r\n"
      "\r\n"
      "--=_ueyfmbmznuruswjalwmwxxvylg\r\n"
      "Content-Type: text/plain\r\n"
      "Content-Transfer-Encoding: 7bit\r\n"
      "\r\n"
      "Hello\r\n"
      "\r\n--=_ueyfmbmznuruswjalwmwxxvylg\r\n"
      "Content-Type: image/png;\r\n"
      "        name=\"Screenshot.PNG\"\r\n"
      "Content-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment;\r\n"
      "        filename=\"Screenshot.PNG\"\r\n"
      "\r\n" +
      p80 +
      "\r\ncA==\r\n"
      "\r\n--=_ueyfmbmznuruswjalwmwxxvylg\r\n"
      "Content-Type: application/octet-stream;\r\n"
      "        name=\"install.clf\"\r\n"
      "Content-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment;\r\n"
      "        filename=\"install.clf\"\r\n"
      "\r\n" +
      l80 +
      "\r\n\r\n"
      "--=_ueyfmbmznuruswjalwmwxxvylg--\r\n.";
  EXPECT_EQ(BuildMailMessage(input), expected);
}

TEST(MailMessage, BodyLinesStartingWithADotCannotEndTheDataWhateverTheirLineBreak) {
  MailMessageInput input;
  // Lines here end with CR LF, a bare CR, a bare LF and a CR before CR LF; each becomes CR LF, and
  // each line starting with a dot gets a second one, so ".lf\r" turns into "..lf\r\n" and the last
  // "." into "..\r\n".
  input.Body = ".\r\nline\r\n.hidden\r.cr\n.lf\r\r\n.";
  const std::string message = BuildMailMessage(input);
  EXPECT_NE(message.find("\r\n\r\n..\r\nline\r\n..hidden\r\n..cr\r\n..lf\r\n\r\n..\r\n"),
            std::string::npos)
      << message;
}

TEST(MailMessage, HeadersCannotBeSplitByTheAddresses) {
  MailMessageInput input;
  input.Recipient = "a@b.fr\r\nBcc: x@y.fr";
  // The CR LF inside the address becomes a blank, so "Bcc:" stays within the To header instead of
  // starting a header of its own.
  EXPECT_NE(BuildMailMessage(input).find("To: <a@b.fr Bcc: x@y.fr>\r\n"), std::string::npos);
}

TEST(MailMessage, RecipientsSplitAtCommasAndSemicolons) {
  // Blanks around each address are trimmed, and the empty pieces made by ";;" and the trailing
  // separator are dropped.
  EXPECT_EQ(SplitRecipients(" a@b.fr; c@d.fr ,e@f.fr;;"),
            (std::vector<std::string>{"a@b.fr", "c@d.fr", "e@f.fr"}));
}

TEST(MailMessage, BodyTakesTheTextToSendOnlyWithLogInMailBody) {
  EXPECT_EQ(MailBodyText("Body", false, "Report"), "Body");
  // When the flag is set, the report follows the body after three CR LF pairs.
  EXPECT_EQ(MailBodyText("Body", true, "Report"), "Body\r\n\r\n\r\nReport");
}

}  // namespace
}  // namespace hv
