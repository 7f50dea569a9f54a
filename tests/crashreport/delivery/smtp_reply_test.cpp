/*
 * Feeds bytes to SmtpReplyParser and checks how many it claims for the reply, its state, the text
 * it kept, the code and the fault message. A reply is complete at its first line with no hyphen
 * after the code. It stays incomplete while lines are missing or unfinished, and turns malformed
 * on a bad line or on passing a size limit. Bytes after a complete reply are left for the next
 * one.
 */
#include "crashreport/delivery/smtp_reply.h"

#include <gtest/gtest.h>

#include <string>

namespace hv {
namespace {

struct ReplyCase {
  const char* Why;
  std::string Bytes;
  SmtpReplyParser::State State;
  int Code;          // when complete
  // Feed's return value, which is also the length of Text(), the prefix of the bytes kept.
  std::size_t Used;  // bytes that belong to the reply
};

constexpr auto kComplete = SmtpReplyParser::State::kComplete;
constexpr auto kIncomplete = SmtpReplyParser::State::kIncomplete;
constexpr auto kMalformed = SmtpReplyParser::State::kMalformed;

TEST(SmtpReply, AReplyEndsAtItsLastLineAndNotBefore) {
  const std::string ehlo = "250-mx.example.org\r\n250-SIZE 1000\r\n250 AUTH LOGIN\r\n";
  // For example, "250 ok\r\n354 go\r\n" claims 8 bytes and leaves the 354 reply, while a malformed
  // line is consumed through its end, such as all 14 bytes of the mixed 250 and 251 lines.
  const ReplyCase cases[] = {
      {"one line", "220 ready\r\n", kComplete, 220, 11},
      {"a bare code", "250\r\n", kComplete, 250, 5},
      {"lines of one code up to the line without a hyphen", ehlo, kComplete, 250, ehlo.size()},
      {"the next reply is not taken", "250 ok\r\n354 go\r\n", kComplete, 250, 8},
      {"a bare line feed ends a line", "250-a\n250 b\n", kComplete, 250, 12},
      {"a continuation line waits for the rest", "250-a\r\n250-b\r\n", kIncomplete, 0, 14},
      {"a line without its end waits", "250 ok", kIncomplete, 0, 6},
      {"nothing yet", "", kIncomplete, 0, 0},
      {"no code", "hello\r\n", kMalformed, 0, 7},
      {"a code too short", "25 ok\r\n", kMalformed, 0, 7},
      {"a code out of the reply range", "199 ok\r\n", kMalformed, 0, 8},
      {"a code followed by another character", "2500 ok\r\n", kMalformed, 0, 9},
      {"lines of different codes", "250-a\r\n251 b\r\n", kMalformed, 0, 14},
      {"an empty line", "250-a\r\n\r\n", kMalformed, 0, 9},
  };
  for (const ReplyCase& c : cases) {
    SmtpReplyParser parser;
    EXPECT_EQ(parser.Feed(c.Bytes), c.Used) << c.Why;
    EXPECT_EQ(parser.Status(), c.State) << c.Why;
    EXPECT_EQ(parser.Text(), c.Bytes.substr(0, c.Used)) << c.Why;
    if (c.State == kComplete) {
      EXPECT_EQ(parser.Code(), c.Code) << c.Why;
    }
    if (c.State == kMalformed) {
      EXPECT_STRNE(parser.Fault(), "") << c.Why;
    }
  }
}

TEST(SmtpReply, BytesArrivingOneByOneGiveTheSameReply) {
  const std::string bytes = "250-mx\r\n250-PIPELINING\r\n250 8BITMIME\r\n220 next\r\n";
  SmtpReplyParser parser;
  std::size_t used = 0;
  // One byte at a time must give the same total; the trailing "220 next\r\n" is 10 bytes, and none
  // of it is taken once the 250 reply is complete.
  for (std::size_t i = 0; i < bytes.size(); ++i) used += parser.Feed(bytes.substr(i, 1));
  EXPECT_EQ(parser.Status(), kComplete);
  EXPECT_EQ(parser.Code(), 250);
  EXPECT_EQ(used, bytes.size() - 10);
}

TEST(SmtpReply, AnEndlessLineOrAnEndlessReplyIsMalformedNotAWaitForMore) {
  SmtpReplyParser line;
  const std::string endless = "250 " + std::string(1 << 20, 'x');
  // The parser gives up after kMaxSmtpReplyLine + 2 bytes instead of buffering the whole 1 MiB
  // line.
  EXPECT_EQ(line.Feed(endless), kMaxSmtpReplyLine + 2) << "the code, the text and room for a CR";
  EXPECT_EQ(line.Status(), kMalformed);

  SmtpReplyParser lines;
  std::string many;
  // Each "250-more\r\n" is 10 bytes, so exactly kMaxSmtpReplyLines lines are taken before the line
  // count marks the reply malformed.
  for (std::size_t i = 0; i < 10 * kMaxSmtpReplyLines; ++i) many += "250-more\r\n";
  EXPECT_EQ(lines.Feed(many), kMaxSmtpReplyLines * 10);
  EXPECT_EQ(lines.Status(), kMalformed);

  SmtpReplyParser longest;
  // The limit counts the line without its CRLF: 4 bytes of code and space plus kMaxSmtpReplyLine -
  // 4 x's.
  const std::string fits = "250 " + std::string(kMaxSmtpReplyLine - 4, 'x') + "\r\n";
  EXPECT_EQ(longest.Feed(fits), fits.size());
  EXPECT_EQ(longest.Status(), kComplete) << "a line at the limit is still read";
}

}  // namespace
}  // namespace hv
