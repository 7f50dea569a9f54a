/*
 * These tests check Base64Encode on empty input, one- and two-byte padding, both ends of the
 * alphabet and zero bytes. They also check Base64Lines, which ends every full line with CRLF and
 * leaves a short last line without one.
 */
#include "crashreport/delivery/base64.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

// Each case carries its reason, which is streamed into the failure message.
struct Base64Case {
  const char* Why;
  std::string Bytes;
  const char* Encoded;
};

TEST(Base64, EncodesWithTheStandardAlphabetAndPadding) {
  const Base64Case cases[] = {
      {"nothing", "", ""},
      {"one byte: two fillers", "f", "Zg=="},
      {"two bytes: one filler", "fo", "Zm8="},
      {"whole group", "foo", "Zm9v"},
      {"RFC 4648 vector", "foobar", "Zm9vYmFy"},
      {"the last two letters of the alphabet", std::string("\xFB\xFF\xBF", 3), "+/+/"},
      {"bytes zero", std::string("\0\0", 2), "AAA="},
      {"AUTH LOGIN user", "crashlog@quorvane.fr", "Y3Jhc2hsb2dAcXVvcnZhbmUuZnI="},
  };
  for (const Base64Case& c : cases) EXPECT_EQ(Base64Encode(c.Bytes), c.Encoded) << c.Why;
}

TEST(Base64, CutsIntoLinesOfTheGivenLengthEachFullLineEnded) {
  // 60 bytes give exactly 80 characters: one full line, ended.
  EXPECT_EQ(Base64Lines(std::string(60, 'x'), 80), Base64Encode(std::string(60, 'x')) + "\r\n");
  // 61 bytes: a full line and a short last one without line break.
  const std::string encoded = Base64Encode(std::string(61, 'x'));
  // 61 bytes are 20 full groups plus one byte, so 21 groups of 4 make 84 characters: 80 on the
  // first line and 4 on the second.
  ASSERT_EQ(encoded.size(), 84u);
  EXPECT_EQ(Base64Lines(std::string(61, 'x'), 80),
            encoded.substr(0, 80) + "\r\n" + encoded.substr(80));
  // Empty input gives empty text, not a bare line break.
  EXPECT_EQ(Base64Lines("", 80), "");
}

}  // namespace
}  // namespace hv
