#include "platform/crypto.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <string>

#include "platform/windows/scoped_handle.h"

namespace hv {
namespace {

struct AlgorithmTraits : win32::NullIsNoHandle<BCRYPT_ALG_HANDLE> {
  static void Close(Type h) noexcept { ::BCryptCloseAlgorithmProvider(h, 0); }
};
struct HashTraits : win32::NullIsNoHandle<BCRYPT_HASH_HANDLE> {
  static void Close(Type h) noexcept { ::BCryptDestroyHash(h); }
};
struct KeyTraits : win32::NullIsNoHandle<BCRYPT_KEY_HANDLE> {
  static void Close(Type h) noexcept { ::BCryptDestroyKey(h); }
};
using ScopedAlgorithm = win32::ScopedHandle<AlgorithmTraits>;
using ScopedHash = win32::ScopedHandle<HashTraits>;
using ScopedKey = win32::ScopedHandle<KeyTraits>;

// NTSTATUS values: 0 is success, anything with the top bit set a failure.
bool Succeeded(NTSTATUS status) {
  return status >= 0;
}

std::string StatusText(const char* what, NTSTATUS status) {
  char code[16];
  wsprintfA(code, "%08lX", static_cast<unsigned long>(status));
  return std::string(what) + " failed (NTSTATUS 0x" + code + ")";
}

ScopedAlgorithm OpenAlgorithm(const wchar_t* name) {
  ScopedAlgorithm algorithm;
  const NTSTATUS status = ::BCryptOpenAlgorithmProvider(algorithm.receive(), name, nullptr, 0);
  if (!Succeeded(status)) throw ECryptoError(StatusText("BCryptOpenAlgorithmProvider", status));
  return algorithm;
}

// The public-key blob CNG imports: a header naming the curve and the
// coordinate size, then X and Y.
struct P256PublicBlob {
  BCRYPT_ECCKEY_BLOB header;
  P256PublicKey point;
};
static_assert(sizeof(P256PublicBlob) == sizeof(BCRYPT_ECCKEY_BLOB) + sizeof(P256PublicKey));

}  // namespace

struct Sha256Hash::State {
  // The provider must outlive the hash object made from it.
  ScopedAlgorithm algorithm;
  ScopedHash hash;
};

Sha256Hash::Sha256Hash() : state_(std::make_unique<State>()) {
  state_->algorithm = OpenAlgorithm(BCRYPT_SHA256_ALGORITHM);
  // No object buffer: CNG allocates it itself since Windows 7.
  const NTSTATUS status = ::BCryptCreateHash(state_->algorithm.get(), state_->hash.receive(),
                                             nullptr, 0, nullptr, 0, 0);
  if (!Succeeded(status)) throw ECryptoError(StatusText("BCryptCreateHash", status));
}

Sha256Hash::~Sha256Hash() = default;

void Sha256Hash::Update(std::span<const std::uint8_t> data) {
  // BCryptHashData takes at most 4 GiB - 1 at a time.
  constexpr std::size_t kLargestPiece = 0x40000000;
  while (!data.empty()) {
    const std::size_t piece = std::min(data.size(), kLargestPiece);
    const NTSTATUS status = ::BCryptHashData(state_->hash.get(), const_cast<PUCHAR>(data.data()),
                                             static_cast<ULONG>(piece), 0);
    if (!Succeeded(status)) throw ECryptoError(StatusText("BCryptHashData", status));
    data = data.subspan(piece);
  }
}

Sha256Digest Sha256Hash::Finish() {
  Sha256Digest digest{};
  const NTSTATUS status = ::BCryptFinishHash(state_->hash.get(), digest.data(), digest.size(), 0);
  if (!Succeeded(status)) throw ECryptoError(StatusText("BCryptFinishHash", status));
  return digest;
}

bool VerifyP256Signature(const P256PublicKey& key, const Sha256Digest& digest,
                         std::span<const std::uint8_t> signature) {
  if (signature.size() != kP256SignatureSize) return false;
  const ScopedAlgorithm algorithm = OpenAlgorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  P256PublicBlob blob{{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, kP256CoordinateSize}, key};
  ScopedKey public_key;
  // A blob CNG cannot take (a point it finds off the curve) verifies nothing.
  if (!Succeeded(::BCryptImportKeyPair(algorithm.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB,
                                       public_key.receive(), reinterpret_cast<PUCHAR>(&blob),
                                       sizeof(blob), 0)))
    return false;
  // STATUS_INVALID_SIGNATURE for a mismatch; any other failure (an r or s
  // out of range) is no valid signature either.
  return Succeeded(::BCryptVerifySignature(
      public_key.get(), nullptr, const_cast<PUCHAR>(digest.data()), digest.size(),
      const_cast<PUCHAR>(signature.data()), signature.size(), 0));
}

}  // namespace hv
