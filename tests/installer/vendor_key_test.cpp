#include "installer/vendor_key.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

namespace hv {
namespace {

// The build reads its key setting at compile time.
static_assert(P256KeyFromBase64("MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEG1yy2tEur3nUpzpyA3M1/cO4ZVCf"
                                "l6uZDjG3Ip1JFel459bJGe5OXFxD/h9DdMfeFonfJYJWfrI4QEqakoHb1Q==")
                  .has_value());
static_assert(!P256KeyFromBase64("").has_value());

const std::string kTestKeyBody =
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEG1yy2tEur3nUpzpyA3M1/cO4ZVCf\n"
    "l6uZDjG3Ip1JFel459bJGe5OXFxD/h9DdMfeFonfJYJWfrI4QEqakoHb1Q==\n";
const std::string kBegin = "-----BEGIN PUBLIC KEY-----\n";
const std::string kEnd = "-----END PUBLIC KEY-----\n";

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(VendorKeyTest, ReadsTheTestKeyFile) {
  const std::string pem = FileText(HV_TEST_KEYS "/test-public.pem");
  ASSERT_EQ(pem, kBegin + kTestKeyBody + kEnd) << "the committed test key";
  const auto key = P256KeyFromPem(pem);
  ASSERT_TRUE(key.has_value());
  // X then Y, as `openssl pkey -pubin -outform DER` ends.
  EXPECT_EQ((*key)[0], 0x1B);
  EXPECT_EQ((*key)[31], 0xE9);
  EXPECT_EQ((*key)[32], 0x78);
  EXPECT_EQ((*key)[63], 0xD5);
}

TEST(VendorKeyTest, TakesWindowsLineEndsAndBlankLinesAround) {
  std::string crlf;
  for (char c : "\n" + kBegin + kTestKeyBody + kEnd + "\n")
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ASSERT_TRUE(P256KeyFromPem(crlf).has_value());
  EXPECT_EQ(P256KeyFromPem(crlf), P256KeyFromPem(kBegin + kTestKeyBody + kEnd));
}

struct RefusedKey {
  const char* why;
  std::string pem;
};

void PrintTo(const RefusedKey& c, std::ostream* os) {
  *os << c.why;
}

class RefusedKeyTest : public ::testing::TestWithParam<RefusedKey> {};

TEST_P(RefusedKeyTest, IsNoKey) {
  EXPECT_FALSE(P256KeyFromPem(GetParam().pem).has_value());
}

std::string WithBody(const std::string& body) {
  return kBegin + body + kEnd;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedKeyTest,
    ::testing::Values(
        RefusedKey{"empty", ""}, RefusedKey{"armour alone", WithBody("")},
        RefusedKey{"the private key file", FileText(HV_TEST_KEYS "/test-private.pem")},
        RefusedKey{"a private key's armour",
                   "-----BEGIN PRIVATE KEY-----\n" + kTestKeyBody + "-----END PRIVATE KEY-----\n"},
        RefusedKey{"text before the block", "key:\n" + WithBody(kTestKeyBody)},
        RefusedKey{"two blocks", WithBody(kTestKeyBody) + WithBody(kTestKeyBody)},
        RefusedKey{"a compressed point", WithBody("MDkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDIgADG1yy2tEur3nU"
                                                  "pzpyA3M1/cO4ZVCf\nl6uZDjG3Ip1JFek=\n")},
        RefusedKey{"a key of P-384",
                   WithBody("MHYwEAYHKoZIzj0CAQYFK4EEACIDYgAErJcEDXX0/eV+R7E7QKdjH27npyns7xBH\n"
                            "9rQveGqv1uY1d9CjOP2QcSOOHW1HCjtniVAWE9z+n4g3/AlG1G66aJyajssqp93j\n"
                            "uCDRIzBnVaBHb5UfBi7kLkxJ6iEHaihS\n")},
        RefusedKey{"a key of secp256k1",
                   WithBody("MFYwEAYHKoZIzj0CAQYFK4EEAAoDQgAEVHGS0YGyYT2dgJFGS+wmt5W8kwcJoTsw\n"
                            "T6d0yXO5UI2Wdu0junUnJlWIeS8pvtj3VnUluqi6lQsBabMZmabKgQ==\n")},
        RefusedKey{"spare bits set",
                   WithBody(kTestKeyBody.substr(0, kTestKeyBody.size() - 4) + "R==\n")},
        RefusedKey{"padding missing",
                   WithBody(kTestKeyBody.substr(0, kTestKeyBody.size() - 3) + "\n")},
        RefusedKey{"text after the padding",
                   WithBody(kTestKeyBody.substr(0, kTestKeyBody.size() - 1) + "AA\n")},
        RefusedKey{"one byte more",
                   WithBody(kTestKeyBody.substr(0, kTestKeyBody.size() - 3) + "AA=\n")},
        RefusedKey{"one character short", WithBody(kTestKeyBody.substr(1))},
        RefusedKey{"a character outside base64", WithBody("*" + kTestKeyBody.substr(1))}));

}  // namespace
}  // namespace hv
