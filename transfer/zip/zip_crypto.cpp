/*
 * Implements ZIP's traditional password decryption. Three keys are stirred by the password and
 * then by each decrypted byte, so decryption must run over the data in order, starting with the
 * encryption header.
 */
#include "transfer/zip/zip_crypto.h"

#include <array>

#include "base/crc32.h"

namespace hv {

ZipKeys::ZipKeys(const std::string& password) noexcept {
  for (const char c : password) Update(static_cast<std::uint8_t>(c));
}

void ZipKeys::Update(std::uint8_t plain) noexcept {
  key0_ = Crc32Step(key0_, plain);
  key1_ = (key1_ + (key0_ & 0xFF)) * 134775813u + 1;
  key2_ = Crc32Step(key2_, static_cast<std::uint8_t>(key1_ >> 24));
}

void ZipKeys::Decrypt(std::uint8_t* data, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    // Unsigned 32-bit product: the 16-bit operands would overflow an int.
    const std::uint32_t temp = (key2_ | 2) & 0xFFFF;
    data[i] = static_cast<std::uint8_t>(data[i] ^ ((temp * (temp ^ 1)) >> 8));
    // The keys advance on the plain byte just produced, not on the cipher byte.
    Update(data[i]);
  }
}

bool ZipCryptHeaderMatches(ZipKeys& keys, Stream& source, std::uint8_t check_byte) {
  std::array<std::uint8_t, kZipCryptHeaderSize> header{};
  source.ReadBuffer(header.data(), header.size());
  keys.Decrypt(header.data(), header.size());
  // Only the header's last byte is compared, so a wrong password can still pass about one time in
  // 256.
  return header.back() == check_byte;
}

std::size_t ZipDecryptStream::Read(void* buffer, std::size_t count) {
  const std::size_t got = source_.Read(buffer, count);
  keys_.Decrypt(static_cast<std::uint8_t*>(buffer), got);
  return got;
}

}  // namespace hv
