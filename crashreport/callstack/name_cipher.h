#pragma once
// The cipher of the names in a module's build-time symbol table: XTEA (a
// 64-bit block cipher with a 128-bit key; Needham and Wheeler, 1997) keyed
// with the MD5 digest of the symbol password, blocks chained (CBC) from an
// initial block of all 0xFF bytes. A last part shorter than a block is
// combined with the enciphered previous block, so a text keeps its length.
#include <cstdint>
#include <string>
#include <string_view>

#include "crashreport/callstack/md5.h"

namespace hv {

class NameCipher {
 public:
  explicit NameCipher(std::string_view password);

  std::string Encipher(std::string_view plain) const;
  std::string Decipher(std::string_view enciphered) const;

  // The check value of a password: the build-time data marker enciphered.
  std::uint32_t CheckValue(std::uint32_t marker) const;
  // True when the check value deciphers to the marker under this password.
  bool Accepts(std::uint32_t check_value, std::uint32_t marker) const;

 private:
  using Block = std::uint64_t;
  Block EncipherBlock(Block block) const;
  Block DecipherBlock(Block block) const;

  std::uint32_t key_[4];
};

}  // namespace hv
