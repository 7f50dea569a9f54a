/*
 * Authenticates downloads against a signed digest list. OpenSignedManifest hashes the list's exact
 * bytes and verifies the vendor signature before Parse reads any line. DownloadCheck keeps the
 * parsed list only once TakeManifest succeeds. CheckDownload and IsGenuine both look the path up
 * through ListedDigest, so an unlisted path, or no list at all, fails. Without a vendor key every
 * check passes.
 */
#include "installer/download_check.h"

#include <vector>

#include "base/stream_errors.h"
#include "platform/file_stream.h"

namespace hv {
namespace {

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

DistributionManifest OpenSignedManifest(const P256PublicKey& key, std::string_view text,
                                        std::span<const std::uint8_t> signature) {
  const Sha256Digest digest =
      Sha256({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  if (!VerifyP256Signature(key, digest, signature))
    throw ESignatureInvalid("the manifest's signature is not the vendor's");
  return DistributionManifest::Parse(text);
}

Sha256Digest FileSha256(const std::string& file) {
  FileStream stream(file, FileStream::Mode::kOpenRead, FileStream::Share::kDenyWrite);
  Sha256Hash hash;
  // 64 KiB pieces keep memory flat for files of any size; a Read returning 0 ends the loop.
  std::vector<std::uint8_t> piece(64 * 1024);
  while (const std::size_t got = stream.Read(piece.data(), piece.size()))
    hash.Update({piece.data(), got});
  return hash.Finish();
}

void DownloadCheck::TakeManifest(std::span<const std::uint8_t> text,
                                 std::span<const std::uint8_t> signature) {
  if (!On()) return;
  // Assigned only after OpenSignedManifest returns, so a bad signature or list throws before
  // manifest_ changes and the earlier list stays.
  manifest_ = OpenSignedManifest(*vendor_key_, AsText(text), signature);
}

const Sha256Digest& DownloadCheck::ListedDigest(std::string_view path) const {
  // No list taken yet is treated like an unlisted path.
  const Sha256Digest* digest = manifest_ ? manifest_->Find(path) : nullptr;
  if (!digest) throw EDigestMismatch(std::string(path) + " is not in the manifest");
  return *digest;
}

void DownloadCheck::CheckDownload(std::string_view path, std::span<const std::uint8_t> body) const {
  if (!On()) return;
  if (Sha256(body) != ListedDigest(path))
    throw EDigestMismatch(std::string(path) + " is not the file the manifest lists");
}

bool DownloadCheck::IsGenuine(std::string_view path, const std::string& file) const {
  if (!On()) return true;
  try {
    return FileSha256(file) == ListedDigest(path);
  } catch (const Exception&) {
    // Unlisted, unreadable, or the system could not hash it: not to be used.
    return false;
  }
}

}  // namespace hv
