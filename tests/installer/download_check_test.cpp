// The digest list checked as the installer checks it, signed here with the
// test key as the release staff's tool signs it.
#include "installer/download_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/stream_errors.h"
#include "installer/vendor_key.h"
#include "platform/file_stream.h"
#include "tests/support/scratch_folder.h"
#include "tools/distsign/payload_files.h"
#include "tools/distsign/signing_key.h"

namespace hv {
namespace {

constexpr char kEngine[] = "/ravel/install/GDS32.DLL";
constexpr char kArchive[] = "/ravel/update/helvin26.zip";

// Views the text's bytes as unsigned without copying them, so the string must outlive the span.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string KeyFile(const char* name) {
  return distsign::ReadSmallFile(std::string(HV_TEST_KEYS) + "/" + name, 64 * 1024);
}

// Members are initialised in declaration order, so engine_ and archive_ exist before list_ hashes
// them; list_ names the engine and the archive by their SHA-256 digests.
class DownloadCheckTest : public ::testing::Test {
 protected:
  // Signs the SHA-256 of the text with the test private key and returns the signature's raw bytes
  // in a string.
  std::string Signature(const std::string& text) const {
    const auto signature = key_.Sign(Sha256(Bytes(text)));
    return {reinterpret_cast<const char*>(signature.data()), signature.size()};
  }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    FileStream file(folder_.File(name), FileStream::Mode::kCreate);
    file.WriteBuffer(bytes.data(), bytes.size());
  }

  const distsign::SigningKey key_ = distsign::SigningKey::FromPem(KeyFile("test-private.pem"));
  const P256PublicKey public_key_ = P256KeyFromPem(KeyFile("test-public.pem")).value();
  const std::string engine_ = "MZ engine library";
  const std::string archive_ = std::string(200000, 'z') + "PK";
  const std::string list_ = ManifestLine(Sha256(Bytes(engine_)), kEngine) +
                            ManifestLine(Sha256(Bytes(archive_)), kArchive);
  testing::ScratchFolder folder_{"hvcheck"};
};

// The public key taken from the private key file must equal the public key file, so the other
// tests sign and verify with one pair.
TEST_F(DownloadCheckTest, TheCommittedKeyPairIsOnePair) {
  EXPECT_EQ(key_.PublicKey(), public_key_);
}

TEST_F(DownloadCheckTest, OpensASignedList) {
  const DistributionManifest manifest =
      OpenSignedManifest(public_key_, list_, Bytes(Signature(list_)));
  EXPECT_EQ(*manifest.Find(kEngine), Sha256(Bytes(engine_)));
}

TEST_F(DownloadCheckTest, RefusesAListItsSignatureDoesNotCover) {
  const std::string signature = Signature(list_);
  std::string changed = list_;
  // Whatever the fourth character is, it changes: '0' becomes '1' and anything else becomes '0'.
  // The list still parses, but the signature no longer covers it.
  changed[3] = changed[3] == '0' ? '1' : '0';
  EXPECT_THROW(OpenSignedManifest(public_key_, changed, Bytes(signature)), ESignatureInvalid);
  // A doubled list, a signature missing its first byte and no signature at all are each refused.
  EXPECT_THROW(OpenSignedManifest(public_key_, list_ + list_, Bytes(signature)), ESignatureInvalid);
  EXPECT_THROW(OpenSignedManifest(public_key_, list_, Bytes(signature.substr(1))),
               ESignatureInvalid);
  EXPECT_THROW(OpenSignedManifest(public_key_, list_, {}), ESignatureInvalid);
}

TEST_F(DownloadCheckTest, RefusesASignatureOfAnotherKey) {
  // A key pair generated now, unrelated to the test key.
  const auto other = distsign::SigningKey::FromPem(distsign::GenerateKeyPair().private_pem);
  const auto signature = other.Sign(Sha256(Bytes(list_)));
  EXPECT_THROW(OpenSignedManifest(public_key_, list_, signature), ESignatureInvalid);
}

TEST_F(DownloadCheckTest, ASignedListMustStillBeWellFormed) {
  const std::string broken = "not a digest list\r\n";
  // The signature is valid here, so the refusal comes from parsing: a good signature does not
  // excuse a malformed list.
  EXPECT_THROW(OpenSignedManifest(public_key_, broken, Bytes(Signature(broken))), EManifestInvalid);
}

TEST_F(DownloadCheckTest, OffWithoutAVendorKey) {
  // With no vendor key the check is off and lets everything through, even a file that does not
  // exist.
  const DownloadCheck check(std::nullopt);
  EXPECT_FALSE(check.On());
  EXPECT_NO_THROW(check.CheckDownload(kEngine, Bytes("anything")));
  EXPECT_TRUE(check.IsGenuine(kEngine, folder_.File("missing")));
}

TEST_F(DownloadCheckTest, NothingPassesBeforeASignedListIsTaken) {
  DownloadCheck check(public_key_);
  EXPECT_TRUE(check.On());
  // Once switched on but holding no list, the check refuses every download as a digest mismatch.
  EXPECT_THROW(check.CheckDownload(kEngine, Bytes(engine_)), EDigestMismatch);
  // This signature covers the list with a blank added, so taking it fails and the check keeps
  // refusing.
  EXPECT_THROW(check.TakeManifest(Bytes(list_), Bytes(Signature(list_ + " "))), ESignatureInvalid);
  EXPECT_THROW(check.CheckDownload(kEngine, Bytes(engine_)), EDigestMismatch);
  WriteFile("GDS32.DLL", engine_);
  EXPECT_FALSE(check.IsGenuine(kEngine, folder_.File("GDS32.DLL")));
}

TEST_F(DownloadCheckTest, PassesOnlyTheListedFiles) {
  DownloadCheck check(public_key_);
  check.TakeManifest(Bytes(list_), Bytes(Signature(list_)));
  EXPECT_NO_THROW(check.CheckDownload(kEngine, Bytes(engine_)));
  EXPECT_NO_THROW(check.CheckDownload(kArchive, Bytes(archive_)));
  std::string flipped = archive_;
  // Flips one bit in the middle of the 200000 'z' bytes.
  flipped[100000] ^= 0x01;
  EXPECT_THROW(check.CheckDownload(kArchive, Bytes(flipped)), EDigestMismatch);
  EXPECT_THROW(check.CheckDownload(kArchive, Bytes(archive_.substr(1))), EDigestMismatch);
  EXPECT_THROW(check.CheckDownload(kArchive, Bytes(engine_)), EDigestMismatch)
      << "another listed file";
  EXPECT_THROW(check.CheckDownload("/ravel/update/maj_ravel.zip", Bytes(archive_)), EDigestMismatch)
      << "unlisted";
}

TEST_F(DownloadCheckTest, AFailedListKeepsTheListTakenBefore) {
  DownloadCheck check(public_key_);
  check.TakeManifest(Bytes(list_), Bytes(Signature(list_)));
  // The refused signature leaves the list taken before still in force.
  EXPECT_THROW(check.TakeManifest(Bytes(list_), Bytes(std::string(64, '\0'))), ESignatureInvalid);
  EXPECT_NO_THROW(check.CheckDownload(kEngine, Bytes(engine_)));
}

TEST_F(DownloadCheckTest, FilesInTheFolderAreGenuineOnlyWhenListed) {
  DownloadCheck check(public_key_);
  check.TakeManifest(Bytes(list_), Bytes(Signature(list_)));
  WriteFile("helvin26.zip", archive_);
  EXPECT_TRUE(check.IsGenuine(kArchive, folder_.File("helvin26.zip")));
  EXPECT_FALSE(check.IsGenuine(kEngine, folder_.File("helvin26.zip"))) << "listed for another path";
  EXPECT_FALSE(check.IsGenuine("/ravel/update/maj_ravel.zip", folder_.File("helvin26.zip")))
      << "unlisted";
  // A missing file gives false rather than an exception, unlike FileSha256 below.
  EXPECT_FALSE(check.IsGenuine(kArchive, folder_.File("missing.zip")));
  // One byte added, then an empty file: both differ from the listed digest.
  WriteFile("helvin26.zip", archive_ + "x");
  EXPECT_FALSE(check.IsGenuine(kArchive, folder_.File("helvin26.zip")));
  WriteFile("helvin26.zip", "");
  EXPECT_FALSE(check.IsGenuine(kArchive, folder_.File("helvin26.zip")));
}

TEST_F(DownloadCheckTest, FileDigestReadsTheWholeFileInPieces) {
  WriteFile("big", archive_);
  EXPECT_EQ(FileSha256(folder_.File("big")), Sha256(Bytes(archive_)));
  EXPECT_THROW(FileSha256(folder_.File("missing")), EFOpenError);
}

}  // namespace
}  // namespace hv
