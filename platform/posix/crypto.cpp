/*
 * Implements the digest and signature checks declared in crypto.h with OpenSSL's libcrypto,
 * through its EVP and OSSL_PARAM interfaces. Each libcrypto object is held in an OpenSslPtr, whose
 * deleter picks the matching free function by overload. Sha256Hash keeps one digest context in its
 * State: the constructor starts it, Update feeds it and Finish reads the digest out.
 * VerifyP256Signature imports the raw key through ImportPublicKey and turns the 64-byte signature
 * into DER through DerSignature, then asks an EVP verify context to check it against the digest.
 * Failures of the library itself throw ECryptoError, while a bad key or signature gives false.
 */
#include "platform/crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <array>

namespace hv {
namespace {

struct OpenSslFree {
  void operator()(EVP_MD_CTX* p) const noexcept { EVP_MD_CTX_free(p); }
  void operator()(EVP_PKEY* p) const noexcept { EVP_PKEY_free(p); }
  void operator()(EVP_PKEY_CTX* p) const noexcept { EVP_PKEY_CTX_free(p); }
  void operator()(ECDSA_SIG* p) const noexcept { ECDSA_SIG_free(p); }
  void operator()(BIGNUM* p) const noexcept { BN_free(p); }
  void operator()(unsigned char* p) const noexcept { OPENSSL_free(p); }
};
template <typename T>
using OpenSslPtr = std::unique_ptr<T, OpenSslFree>;

// The key as libcrypto holds it; null when the point is not on the curve
// (the import checks that).
OpenSslPtr<EVP_PKEY> ImportPublicKey(const P256PublicKey& key) {
  // The uncompressed form of the point: 04, X, Y.
  std::array<unsigned char, 1 + sizeof(P256PublicKey)> point{0x04};
  // X and Y follow the 04 byte, so the point is 65 bytes long.
  std::copy(key.begin(), key.end(), point.begin() + 1);
  // Not const because OSSL_PARAM_construct_utf8_string takes a char pointer; with a size of 0 the
  // parameter takes the string's length.
  char group[] = "prime256v1";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()),
      OSSL_PARAM_construct_end()};
  OpenSslPtr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!context || EVP_PKEY_fromdata_init(context.get()) != 1)
    throw ECryptoError("libcrypto has no EC keys");
  EVP_PKEY* imported = nullptr;
  // A point off the curve is refused here, and the null result lets the caller report a mismatch
  // instead of an error.
  if (EVP_PKEY_fromdata(context.get(), &imported, EVP_PKEY_PUBLIC_KEY,
                        const_cast<OSSL_PARAM*>(params)) != 1)
    return nullptr;
  return OpenSslPtr<EVP_PKEY>(imported);
}

// libcrypto verifies signatures in their DER form: r and s as the two
// integers of a sequence.
OpenSslPtr<unsigned char> DerSignature(std::span<const std::uint8_t> signature, int& length) {
  // The first 32 bytes are r and the next 32 are s, each read most significant byte first.
  OpenSslPtr<BIGNUM> r(BN_bin2bn(signature.data(), kP256CoordinateSize, nullptr));
  OpenSslPtr<BIGNUM> s(
      BN_bin2bn(signature.data() + kP256CoordinateSize, kP256CoordinateSize, nullptr));
  OpenSslPtr<ECDSA_SIG> pair(ECDSA_SIG_new());
  // ECDSA_SIG_set0 takes ownership only when it succeeds, so r and s stay with their own pointers
  // until it returns 1.
  if (!r || !s || !pair || ECDSA_SIG_set0(pair.get(), r.get(), s.get()) != 1)
    throw ECryptoError("out of memory");
  r.release();  // owned by the pair now
  s.release();
  unsigned char* der = nullptr;
  // With der null, i2d_ECDSA_SIG allocates the buffer and returns its length; the OpenSslPtr frees
  // it with OPENSSL_free.
  length = i2d_ECDSA_SIG(pair.get(), &der);
  if (length <= 0) throw ECryptoError("cannot encode a signature");
  return OpenSslPtr<unsigned char>(der);
}

}  // namespace

struct Sha256Hash::State {
  OpenSslPtr<EVP_MD_CTX> context;
};

Sha256Hash::Sha256Hash() : state_(std::make_unique<State>()) {
  state_->context.reset(EVP_MD_CTX_new());
  if (!state_->context || EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr) != 1)
    throw ECryptoError("libcrypto has no SHA-256");
}

Sha256Hash::~Sha256Hash() = default;

void Sha256Hash::Update(std::span<const std::uint8_t> data) {
  if (EVP_DigestUpdate(state_->context.get(), data.data(), data.size()) != 1)
    throw ECryptoError("SHA-256 failed");
}

Sha256Digest Sha256Hash::Finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  // A length other than 32 counts as a failure, so a short result is never returned as a digest.
  if (EVP_DigestFinal_ex(state_->context.get(), digest.data(), &length) != 1 ||
      length != digest.size())
    throw ECryptoError("SHA-256 failed");
  return digest;
}

bool VerifyP256Signature(const P256PublicKey& key, const Sha256Digest& digest,
                         std::span<const std::uint8_t> signature) {
  // Rejecting any other length first also keeps DerSignature from reading past the span, since it
  // reads exactly 64 bytes.
  if (signature.size() != kP256SignatureSize) return false;
  const OpenSslPtr<EVP_PKEY> public_key = ImportPublicKey(key);
  if (!public_key) return false;
  int der_length = 0;
  const OpenSslPtr<unsigned char> der = DerSignature(signature, der_length);
  // The context verifies with the imported key; the digest is passed in as it is, already hashed.
  OpenSslPtr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new(public_key.get(), nullptr));
  if (!context || EVP_PKEY_verify_init(context.get()) != 1)
    throw ECryptoError("libcrypto cannot verify");
  // 1: valid; 0: no match; below 0: a malformed signature (r or s zero or
  // beyond the curve's order), which is no match either.
  return EVP_PKEY_verify(context.get(), der.get(), static_cast<std::size_t>(der_length),
                         digest.data(), digest.size()) == 1;
}

}  // namespace hv
