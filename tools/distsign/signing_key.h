#pragma once
// The vendor's private key, on the release staff's side only: making a key
// pair and signing the digest list. (Checking a signature is the
// installer's own code, in installer/download_check.h.)
#include <array>
#include <memory>
#include <string>

#include "base/exception.h"
#include "platform/crypto.h"

namespace distsign {

// A key file that is no unencrypted P-256 private key, or libcrypto failing.
HV_DECLARE_EXCEPTION(EKeyError, hv::Exception);

struct KeyPairFiles {
  std::string private_pem;  // PKCS #8 "PRIVATE KEY", unencrypted
  std::string public_pem;   // SubjectPublicKeyInfo "PUBLIC KEY"
};

// A fresh key pair on the P-256 curve from the system's random source.
KeyPairFiles GenerateKeyPair();

class SigningKey {
 public:
  // EKeyError unless pem holds a P-256 private key.
  static SigningKey FromPem(const std::string& pem);
  SigningKey(SigningKey&&) noexcept;
  ~SigningKey();

  // The signature of a SHA-256 digest as r and s, 32 bytes each.
  std::array<std::uint8_t, hv::kP256SignatureSize> Sign(const hv::Sha256Digest& digest) const;
  // The public half, as the installer takes it.
  hv::P256PublicKey PublicKey() const;

 private:
  struct Key;
  explicit SigningKey(std::unique_ptr<Key> key);
  std::unique_ptr<Key> key_;
};

}  // namespace distsign
