// The system's digests and signature checks, through CNG under Wine and
// through libcrypto natively, on the same vectors. SHA-256: FIPS 180-2's
// examples. ECDSA: a signature of "Quorvane" made by `openssl dgst -sha256
// -sign` with testservers/distribution/keys/test-private.pem.
#include "platform/crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace hv {
namespace {

std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

template <typename Array>
Array ArrayFromHex(const std::string& hex) {
  const auto bytes = FromHex(hex);
  Array array{};
  EXPECT_EQ(bytes.size(), array.size());
  std::copy(bytes.begin(), bytes.end(), array.begin());
  return array;
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Sha256Test, KnownDigests) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Sha256(Bytes(c.message)), ArrayFromHex<Sha256Digest>(c.digest)) << c.message;
}

TEST(Sha256Test, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  const std::string million(1000000, 'a');
  Sha256Hash hash;
  std::size_t done = 0;
  // Pieces that straddle the 64-byte blocks in every way, an empty one too.
  for (std::size_t piece = 0; done < million.size(); piece = (piece * 7 + 13) % 4099) {
    const std::size_t size = std::min(piece, million.size() - done);
    hash.Update(Bytes(million.substr(done, size)));
    done += size;
  }
  EXPECT_EQ(hash.Finish(), ArrayFromHex<Sha256Digest>(
                               "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"));
}

const std::string kKey =
    "1b5cb2dad12eaf79d4a73a72037335fdc3b865509f97ab990e31b7229d4915e9"
    "78e7d6c919ee4e5c5c43fe1f4374c7de1689df2582567eb238404a9a9281dbd5";
const std::string kR = "2e0f7fd6cad73712fccfd8606f5d1d29ae67ef74e228a987726bcddf07eea8a4";
const std::string kS = "49dac0a61eed5dd69e1daa93f132b51e894a4b67af13003dd91905513a1962e1";
// The curve's order n: s and n - s are both valid.
const std::string kOrder = "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551";
const std::string kHighS = "b6253f58e112a22a61e2556c0ecd4ae1339caf45f8049e471aa0c571c249c270";
const std::string kZero(64, '0');

struct SignatureCase {
  const char* why;
  std::string key;
  std::string signature;
  std::string message;
  bool valid;
};

void PrintTo(const SignatureCase& c, std::ostream* os) {
  *os << c.why;
}

class P256SignatureTest : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(P256SignatureTest, Verifies) {
  const SignatureCase& c = GetParam();
  const auto key = ArrayFromHex<P256PublicKey>(c.key);
  EXPECT_EQ(VerifyP256Signature(key, Sha256(Bytes(c.message)), FromHex(c.signature)), c.valid);
}

std::string ChangeLastDigit(std::string hex) {
  hex.back() = hex.back() == '0' ? '1' : '0';
  return hex;
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, P256SignatureTest,
    ::testing::Values(
        SignatureCase{"made by openssl", kKey, kR + kS, "Quorvane", true},
        SignatureCase{"with s replaced by n minus s", kKey, kR + kHighS, "Quorvane", true},
        SignatureCase{"of another message", kKey, kR + kS, "Quorvanf", false},
        SignatureCase{"r changed", kKey, ChangeLastDigit(kR) + kS, "Quorvane", false},
        SignatureCase{"s changed", kKey, kR + ChangeLastDigit(kS), "Quorvane", false},
        SignatureCase{"r and s swapped", kKey, kS + kR, "Quorvane", false},
        SignatureCase{"r zero", kKey, kZero + kS, "Quorvane", false},
        SignatureCase{"s zero", kKey, kR + kZero, "Quorvane", false},
        SignatureCase{"r the order", kKey, kOrder + kS, "Quorvane", false},
        SignatureCase{"s the order", kKey, kR + kOrder, "Quorvane", false},
        SignatureCase{"63 bytes", kKey, (kR + kS).substr(0, 126), "Quorvane", false},
        SignatureCase{"65 bytes", kKey, kR + kS + "00", "Quorvane", false},
        SignatureCase{"empty", kKey, "", "Quorvane", false},
        SignatureCase{"under a point off the curve", kKey.substr(0, 127) + "4", kR + kS, "Quorvane",
                      false},
        SignatureCase{"under the zero point", kZero + kZero, kR + kS, "Quorvane", false}));

}  // namespace
}  // namespace hv
