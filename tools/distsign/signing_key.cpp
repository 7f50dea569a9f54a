/*
 * Wraps libcrypto for the tool's ECDSA P-256 keys. GenerateKeyPair makes a fresh pair and returns
 * both halves as PEM text. FromPem loads an unencrypted private key and rejects any other curve,
 * and the resulting SigningKey signs SHA-256 digests and exports its public point. Both outputs
 * are fixed-width big-endian numbers of hv::kP256CoordinateSize bytes each: r then s for a
 * signature, x then y for a public key. OpenSslPtr frees every libcrypto object on every path,
 * including the ones that throw EKeyError.
 */
#include "tools/distsign/signing_key.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstring>

namespace distsign {
namespace {

// One overload per libcrypto type lets a single deleter serve every OpenSslPtr.
struct OpenSslFree {
  void operator()(BIO* p) const noexcept { BIO_free(p); }
  void operator()(BIGNUM* p) const noexcept { BN_free(p); }
  void operator()(ECDSA_SIG* p) const noexcept { ECDSA_SIG_free(p); }
  void operator()(EVP_PKEY* p) const noexcept { EVP_PKEY_free(p); }
  void operator()(EVP_PKEY_CTX* p) const noexcept { EVP_PKEY_CTX_free(p); }
};
template <typename T>
using OpenSslPtr = std::unique_ptr<T, OpenSslFree>;

// Copies out what has been written to a memory BIO; a BIO that is empty or that fails gives an
// empty string.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// A number as exactly `size` big-endian bytes.
void ToFixedBytes(const BIGNUM* number, std::uint8_t* out, std::size_t size) {
  // BN_bn2binpad pads on the left with zeros: an r that needs only 31 bytes becomes one zero byte
  // plus 31. It returns -1 when the number needs more than size bytes.
  if (BN_bn2binpad(number, out, static_cast<int>(size)) != static_cast<int>(size))
    throw EKeyError("a number does not fit its 32 bytes");
}

bool IsP256(EVP_PKEY* key) {
  // The buffer starts zeroed, and a group name too long for it makes the getter fail, so strcmp
  // always reads a terminated string.
  char group[32] = {};
  std::size_t length = 0;
  return EVP_PKEY_is_a(key, "EC") &&
         EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof(group),
                                        &length) == 1 &&
         std::strcmp(group, "prime256v1") == 0;
}

}  // namespace

struct SigningKey::Key {
  OpenSslPtr<EVP_PKEY> pkey;
};

KeyPairFiles GenerateKeyPair() {
  OpenSslPtr<EVP_PKEY> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!key) throw EKeyError("libcrypto could not make a P-256 key pair");
  OpenSslPtr<BIO> private_text(BIO_new(BIO_s_mem()));
  OpenSslPtr<BIO> public_text(BIO_new(BIO_s_mem()));
  if (!private_text || !public_text ||
      PEM_write_bio_PrivateKey(private_text.get(), key.get(), nullptr, nullptr, 0, nullptr,
                               nullptr) != 1 ||
      PEM_write_bio_PUBKEY(public_text.get(), key.get()) != 1)
    throw EKeyError("libcrypto could not write the key pair");
  return {BioText(private_text.get()), BioText(public_text.get())};
}

SigningKey::SigningKey(std::unique_ptr<Key> key) : key_(std::move(key)) {}
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey::~SigningKey() = default;

SigningKey SigningKey::FromPem(const std::string& pem) {
  OpenSslPtr<BIO> text(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!text) throw EKeyError("out of memory");
  // No pass-phrase callback: an encrypted key is refused instead of asked for.
  auto key = std::make_unique<Key>();
  // The callback returns a pass-phrase length of 0, so reading an encrypted key fails instead of
  // prompting.
  key->pkey.reset(PEM_read_bio_PrivateKey(
      text.get(), nullptr, [](char*, int, int, void*) { return 0; }, nullptr));
  if (!key->pkey) throw EKeyError("not an unencrypted PEM private key");
  if (!IsP256(key->pkey.get())) throw EKeyError("not a key of the P-256 curve");
  return SigningKey(std::move(key));
}

std::array<std::uint8_t, hv::kP256SignatureSize> SigningKey::Sign(
    const hv::Sha256Digest& digest) const {
  OpenSslPtr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new(key_->pkey.get(), nullptr));
  // A DER ECDSA signature is a SEQUENCE of two INTEGERs, each at most 33 bytes with a sign byte.
  // That gives at most 2 + 2 × (2 + 33) = 72 bytes.
  std::array<unsigned char, 80> der{};  // at most 72 bytes for P-256
  std::size_t der_length = der.size();
  if (!context || EVP_PKEY_sign_init(context.get()) != 1 ||
      EVP_PKEY_sign(context.get(), der.data(), &der_length, digest.data(), digest.size()) != 1)
    throw EKeyError("libcrypto could not sign");
  const unsigned char* cursor = der.data();
  // The DER form is decoded only to take out r and s, which are then written as the fixed 64-byte
  // layout the installer checks.
  OpenSslPtr<ECDSA_SIG> pair(d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(der_length)));
  if (!pair) throw EKeyError("libcrypto made a signature it cannot read");
  std::array<std::uint8_t, hv::kP256SignatureSize> signature{};
  ToFixedBytes(ECDSA_SIG_get0_r(pair.get()), signature.data(), hv::kP256CoordinateSize);
  ToFixedBytes(ECDSA_SIG_get0_s(pair.get()), signature.data() + hv::kP256CoordinateSize,
               hv::kP256CoordinateSize);
  return signature;
}

hv::P256PublicKey SigningKey::PublicKey() const {
  BIGNUM* x = nullptr;
  BIGNUM* y = nullptr;
  const bool read = EVP_PKEY_get_bn_param(key_->pkey.get(), OSSL_PKEY_PARAM_EC_PUB_X, &x) == 1 &&
                    EVP_PKEY_get_bn_param(key_->pkey.get(), OSSL_PKEY_PARAM_EC_PUB_Y, &y) == 1;
  // The owners take both numbers before the result is checked, so one that was allocated is freed
  // even when the other call failed.
  const OpenSslPtr<BIGNUM> x_owner(x), y_owner(y);
  if (!read) throw EKeyError("the key has no public point");
  hv::P256PublicKey key{};
  ToFixedBytes(x, key.data(), hv::kP256CoordinateSize);
  ToFixedBytes(y, key.data() + hv::kP256CoordinateSize, hv::kP256CoordinateSize);
  return key;
}

}  // namespace distsign
