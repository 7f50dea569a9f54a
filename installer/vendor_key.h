#pragma once
// The vendor's public key, the one whose signature on the digest list makes
// a download trusted. Release staff keep it as a PEM "PUBLIC KEY" file (an
// X.509 SubjectPublicKeyInfo) of an ECDSA key on the P-256 curve; the build
// setting HV_VENDOR_PUBLIC_KEY names that file and the build gives the
// program the base64 text between its PEM lines, which is read here at
// compile time, so that a build with a broken key fails to compile.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/crypto.h"

namespace hv {
namespace vendor_key_detail {

// The DER of every P-256 SubjectPublicKeyInfo up to its point: SEQUENCE {
// SEQUENCE { OID id-ecPublicKey, OID prime256v1 }, BIT STRING (no unused
// bits) holding 04 (uncompressed point) }, then X and Y.
inline constexpr std::uint8_t kInfoPrefix[] = {
    0x30, 0x59,                                                  // SEQUENCE, 89 bytes
    0x30, 0x13,                                                  //   SEQUENCE, 19 bytes
    0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01,        //     1.2.840.10045.2.1
    0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07,  // 1.2.840.10045.3.1.7
    0x03, 0x42, 0x00,                                            //   BIT STRING, 66 bytes
    0x04};                                                       //     uncompressed point
inline constexpr std::size_t kInfoSize = sizeof(kInfoPrefix) + sizeof(P256PublicKey);
static_assert(kInfoSize == 2 + 0x59, "the outer length covers the rest");

constexpr int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace vendor_key_detail

// The key of the base64 text of a PEM "PUBLIC KEY" block (blanks and line
// breaks allowed); nothing when it is not the canonical encoding of a P-256
// SubjectPublicKeyInfo.
constexpr std::optional<P256PublicKey> P256KeyFromBase64(std::string_view text) {
  using namespace vendor_key_detail;
  std::uint8_t info[kInfoSize]{};
  std::size_t size = 0;
  std::uint32_t bits = 0;
  int bit_count = 0;
  int padding = 0;
  for (char c : text) {
    if (IsBlank(c)) continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int value = Base64Value(c);
    if (value < 0 || padding > 0) return std::nullopt;  // no text after the padding
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      if (size == kInfoSize) return std::nullopt;
      info[size++] = static_cast<std::uint8_t>(bits >> bit_count);
      bits &= (1u << bit_count) - 1;
    }
  }
  // 91 bytes: 30 groups of four characters and one of two plus "==", whose
  // four spare bits are zero.
  if (size != kInfoSize || padding != 2 || bit_count != 4 || bits != 0) return std::nullopt;
  for (std::size_t i = 0; i < sizeof(kInfoPrefix); ++i)
    if (info[i] != kInfoPrefix[i]) return std::nullopt;
  P256PublicKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = info[sizeof(kInfoPrefix) + i];
  return key;
}

// The key of a whole PEM file: one "PUBLIC KEY" block, nothing around it but
// blank lines. Nothing for anything else (a private key above all).
std::optional<P256PublicKey> P256KeyFromPem(std::string_view pem);

}  // namespace hv
