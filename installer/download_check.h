#pragma once
// Authenticated downloads: the distribution servers serve, beside the files,
// a digest list ("/ravel/manifest.txt") and the vendor's ECDSA P-256
// signature of it ("/ravel/manifest.sig", r and s, 64 bytes). A file is used
// only when its SHA-256 is the one the signed list gives for its path.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/exception.h"
#include "installer/distribution_manifest.h"
#include "platform/crypto.h"

namespace hv {

constexpr char kManifestPath[] = "/ravel/manifest.txt";
constexpr char kManifestSignaturePath[] = "/ravel/manifest.sig";

// The list's signature is not the vendor's.
HV_DECLARE_EXCEPTION(ESignatureInvalid, Exception);
// A file is not the one the list names (or the list does not name it).
HV_DECLARE_EXCEPTION(EDigestMismatch, Exception);

// The list once its signature over the list's bytes has been checked; no
// line is read before. ESignatureInvalid, EManifestInvalid.
DistributionManifest OpenSignedManifest(const P256PublicKey& key, std::string_view text,
                                        std::span<const std::uint8_t> signature);

// The SHA-256 of a file, read piece by piece. EFOpenError, EReadError.
Sha256Digest FileSha256(const std::string& file);

// What the installation run checks its files against. Off when the build
// carries no vendor key: the run then trusts its servers as it always did.
// On, nothing passes until a signed list has been taken.
class DownloadCheck {
 public:
  explicit DownloadCheck(const std::optional<P256PublicKey>& vendor_key)
      : vendor_key_(vendor_key) {}

  bool On() const noexcept { return vendor_key_.has_value(); }
  // Takes the list as fetched. ESignatureInvalid, EManifestInvalid; the
  // check then keeps what it had.
  void TakeManifest(std::span<const std::uint8_t> text, std::span<const std::uint8_t> signature);
  // EDigestMismatch unless the check is off or body is what the list gives
  // for path.
  void CheckDownload(std::string_view path, std::span<const std::uint8_t> body) const;
  // Whether a file already in the folder may stand for path: always when
  // off; otherwise only when the list gives its digest for path. A file that
  // cannot be read is not genuine.
  bool IsGenuine(std::string_view path, const std::string& file) const;

 private:
  const Sha256Digest& ListedDigest(std::string_view path) const;  // EDigestMismatch when unlisted

  std::optional<P256PublicKey> vendor_key_;
  std::optional<DistributionManifest> manifest_;
};

}  // namespace hv
