#pragma once
// The two cryptographic services the installer asks of the system, to
// authenticate what it downloads: the SHA-256 digest and the verification of
// an ECDSA signature on the NIST P-256 curve. Windows gives them through CNG
// (bcrypt.dll, present since Vista and implemented by Wine), other systems
// through OpenSSL's libcrypto.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "base/exception.h"

namespace hv {

constexpr std::size_t kSha256Size = 32;
using Sha256Digest = std::array<std::uint8_t, kSha256Size>;

// A public key of the P-256 curve: the X and then the Y coordinate of its
// point, 32 bytes each, most significant byte first.
constexpr std::size_t kP256CoordinateSize = 32;
using P256PublicKey = std::array<std::uint8_t, 2 * kP256CoordinateSize>;
// A signature as the two numbers r and s, 32 bytes each, most significant
// byte first.
constexpr std::size_t kP256SignatureSize = 2 * kP256CoordinateSize;

// The system could not compute or check at all (no provider, no memory); a
// signature that does not match is no failure of the system.
HV_DECLARE_EXCEPTION(ECryptoError, Exception);

// A SHA-256 digest computed piece by piece, so that a large file need not be
// held whole in memory.
class Sha256Hash {
 public:
  Sha256Hash();  // ECryptoError when the system has no SHA-256
  ~Sha256Hash();
  Sha256Hash(const Sha256Hash&) = delete;
  Sha256Hash& operator=(const Sha256Hash&) = delete;

  void Update(std::span<const std::uint8_t> data);
  // The digest of everything given so far; the object takes no more data.
  Sha256Digest Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

Sha256Digest Sha256(std::span<const std::uint8_t> data);

// True when signature is a valid ECDSA signature of digest under key. A
// signature of another length, a key that is no point of the curve and every
// mismatch give false; ECryptoError only when the system cannot check.
[[nodiscard]] bool VerifyP256Signature(const P256PublicKey& key, const Sha256Digest& digest,
                                       std::span<const std::uint8_t> signature);

}  // namespace hv
