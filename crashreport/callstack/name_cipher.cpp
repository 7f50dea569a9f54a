/*
 * Derives the XTEA key from the password's MD5 digest and chains whole blocks for texts of any
 * length. The password check runs a 4-byte marker through the same path; being shorter than a
 * block, it is only XORed with the low 4 bytes of the enciphered initial block.
 */
#include "crashreport/callstack/name_cipher.h"

namespace hv {
namespace {

constexpr std::uint32_t kDelta = 0x9E3779B9;
constexpr int kCycles = 32;
constexpr std::uint64_t kInitialBlock = ~std::uint64_t{0};

// Blocks are read and written little-endian, both halves.
std::uint64_t LoadBlock(const char* bytes, std::size_t size) {
  // Bytes past size stay zero, so a short tail loads into the low bytes of a block.
  std::uint64_t block = 0;
  for (std::size_t i = 0; i < size; ++i)
    block |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return block;
}

void StoreBlock(std::uint64_t block, std::string& out, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) out += static_cast<char>((block >> (8 * i)) & 0xFF);
}

}  // namespace

NameCipher::NameCipher(std::string_view password) {
  const Md5Digest digest = Md5(password);
  for (int i = 0; i < 4; ++i) {
    // Each key word is four digest bytes read little-endian: bytes 01 02 03 04 give 0x04030201.
    key_[i] = std::uint32_t{digest[4 * i]} | std::uint32_t{digest[4 * i + 1]} << 8 |
              std::uint32_t{digest[4 * i + 2]} << 16 | std::uint32_t{digest[4 * i + 3]} << 24;
  }
}

NameCipher::Block NameCipher::EncipherBlock(Block block) const {
  auto v0 = static_cast<std::uint32_t>(block);
  auto v1 = static_cast<std::uint32_t>(block >> 32);
  std::uint32_t sum = 0;
  for (int i = 0; i < kCycles; ++i) {
    v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key_[sum & 3]);
    sum += kDelta;
    v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key_[(sum >> 11) & 3]);
  }
  return std::uint64_t{v0} | std::uint64_t{v1} << 32;
}

NameCipher::Block NameCipher::DecipherBlock(Block block) const {
  auto v0 = static_cast<std::uint32_t>(block);
  auto v1 = static_cast<std::uint32_t>(block >> 32);
  // Deciphering starts from the sum that the 32 encipher cycles end at, wrapped to 32 bits, and
  // undoes the half-rounds in reverse order.
  std::uint32_t sum = kDelta * static_cast<std::uint32_t>(kCycles);
  for (int i = 0; i < kCycles; ++i) {
    v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key_[(sum >> 11) & 3]);
    sum -= kDelta;
    v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key_[sum & 3]);
  }
  return std::uint64_t{v0} | std::uint64_t{v1} << 32;
}

std::string NameCipher::Encipher(std::string_view plain) const {
  std::string out;
  out.reserve(plain.size());
  Block previous = kInitialBlock;
  std::size_t at = 0;
  for (; plain.size() - at >= 8; at += 8) {
    previous = EncipherBlock(LoadBlock(plain.data() + at, 8) ^ previous);
    StoreBlock(previous, out, 8);
  }
  const std::size_t rest = plain.size() - at;
  // An 11-byte text gives one full block, then 3 bytes XORed with the low 3 bytes of the
  // enciphered last block; an empty text gives an empty result.
  if (rest > 0) StoreBlock(LoadBlock(plain.data() + at, rest) ^ EncipherBlock(previous), out, rest);
  return out;
}

std::string NameCipher::Decipher(std::string_view enciphered) const {
  std::string out;
  out.reserve(enciphered.size());
  Block previous = kInitialBlock;
  std::size_t at = 0;
  for (; enciphered.size() - at >= 8; at += 8) {
    const Block block = LoadBlock(enciphered.data() + at, 8);
    StoreBlock(DecipherBlock(block) ^ previous, out, 8);
    // The next block is chained to this stored block, not to its deciphered form, matching
    // Encipher, whose previous is its own output.
    previous = block;
  }
  const std::size_t rest = enciphered.size() - at;
  if (rest > 0) {
    // The tail is XORed with the same keystream Encipher used, which is why it is enciphered here,
    // not deciphered.
    StoreBlock(LoadBlock(enciphered.data() + at, rest) ^ EncipherBlock(previous), out, rest);
  }
  return out;
}

std::uint32_t NameCipher::CheckValue(std::uint32_t marker) const {
  std::string plain;
  StoreBlock(marker, plain, 4);
  const std::string enciphered = Encipher(plain);
  return static_cast<std::uint32_t>(LoadBlock(enciphered.data(), 4));
}

bool NameCipher::Accepts(std::uint32_t check_value, std::uint32_t marker) const {
  std::string enciphered;
  StoreBlock(check_value, enciphered, 4);
  // The check value is a tail as well, so deciphering XORs the same keystream back and gives the
  // marker under the key that made it.
  return LoadBlock(Decipher(enciphered).data(), 4) == marker;
}

}  // namespace hv
