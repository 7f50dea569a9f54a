#pragma once
// The traditional PKWARE encryption: three keys driven by the password and by
// every plain byte, and a read-only stream that decrypts as it reads.
#include <cstdint>
#include <string>

#include "base/stream.h"

namespace hv {

class ZipKeys {
 public:
  explicit ZipKeys(const std::string& password) noexcept;
  void Decrypt(std::uint8_t* data, std::size_t count) noexcept;

 private:
  void Update(std::uint8_t plain) noexcept;
  std::uint32_t key0_ = 0x12345678u;
  std::uint32_t key1_ = 0x23456789u;
  std::uint32_t key2_ = 0x34567890u;
};

constexpr std::size_t kZipCryptHeaderSize = 12;

// Decrypts the 12-byte header read from source and tells whether its last
// byte is the check byte; the keys are then ready for the member's data.
bool ZipCryptHeaderMatches(ZipKeys& keys, Stream& source, std::uint8_t check_byte);

// Reads source through the keys. Seeking passes to source: the decoders only
// seek once they have read their last byte, when the keys no longer matter.
class ZipDecryptStream final : public ReadOnlyStream {
 public:
  ZipDecryptStream(Stream& source, ZipKeys& keys) : source_(source), keys_(keys) {}
  std::size_t Read(void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, Origin origin) override {
    return source_.Seek(offset, origin);
  }
  std::int64_t Size() const override { return source_.Size(); }

 private:
  Stream& source_;
  ZipKeys& keys_;
};

}  // namespace hv
