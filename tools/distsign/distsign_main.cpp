// distsign: for the release staff who publish a distribution.
//
//   distsign keygen KEYFILE PUBFILE   makes the vendor's key pair (PEM files)
//   distsign sign KEYFILE DIR         writes DIR/ravel/manifest.txt, the digest
//                                     list of every file under DIR/ravel/, and
//                                     DIR/ravel/manifest.sig, its signature
//   distsign verify PUBFILE DIR       checks DIR as the installer would
//
// Exit codes: 0 success; 1 a failed verification, each failing file named on
// standard error; 2 a usage error, or work that could not be done (then
// nothing has been written).
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/exception.h"
#include "installer/distribution_manifest.h"
#include "installer/download_check.h"
#include "installer/vendor_key.h"
#include "platform/crypto.h"
#include "platform/file_system.h"
#include "tools/command_tool/command_tool.h"
#include "tools/distsign/payload_files.h"
#include "tools/distsign/signing_key.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kVerificationFailed = 1;

// PEM key files are a few hundred bytes.
constexpr std::size_t kMaxKeyFileSize = 64 * 1024;

using hv::tools::UsageError;

const char* const kUsage =
    "usage: distsign keygen KEYFILE PUBFILE\n"
    "       distsign sign KEYFILE DIR\n"
    "       distsign verify PUBFILE DIR\n";

const char* const kHelp =
    "\n"
    "Makes, signs and checks the digest list the installer authenticates its\n"
    "downloads with: DIR is the folder the distribution servers serve, holding\n"
    "ravel/install/GDS32.DLL, ravel/update/helvin26.zip, ...\n"
    "\n"
    "  keygen KEYFILE PUBFILE  make a new ECDSA P-256 key pair: the private key\n"
    "                          (PEM, readable by its owner only; keep it off the\n"
    "                          servers) and the public key (PEM) that the build\n"
    "                          setting HV_VENDOR_PUBLIC_KEY names; never replaces\n"
    "                          an existing file\n"
    "  sign KEYFILE DIR        write DIR/ravel/manifest.txt (the SHA-256 of every\n"
    "                          file under DIR/ravel/ with the path the installer\n"
    "                          requests) and DIR/ravel/manifest.sig (its\n"
    "                          signature, r and s, 64 bytes)\n"
    "  verify PUBFILE DIR      check the signature, then every file against the\n"
    "                          list; name each file that fails\n"
    "\n"
    "Exit codes: 0 success, 1 failed verification, 2 usage error or work that\n"
    "could not be done (nothing written then).\n";

// hv::kManifestPath is compared in PayloadFiles with paths that begin "/ravel/", so plain
// concatenation gives DIR/ravel/manifest.txt; the same holds for the signature path below.
std::string ManifestFile(const std::string& dir) {
  return dir + hv::kManifestPath;
}
std::string SignatureFile(const std::string& dir) {
  return dir + hv::kManifestSignaturePath;
}

// A view of the string's own bytes, with no copy: it is valid only while text lives and stays
// unchanged.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

int KeyGen(const std::vector<std::string>& args) {
  // Both names are checked before anything is written, so an existing PUBFILE cannot leave a new
  // private key behind. WriteNewFile would refuse a taken name anyway, but only after the first
  // file exists.
  if (args.size() != 2) throw UsageError("keygen takes KEYFILE PUBFILE");
  for (const std::string& file : args)
    if (hv::FileExists(file) || hv::DirectoryExists(file))
      throw hv::Exception(file + " exists, left unchanged");
  const distsign::KeyPairFiles pair = distsign::GenerateKeyPair();
  // The private key is written first and readable by its owner only (0600); the public key gets
  // 0644.
  distsign::WriteNewFile(args[0], pair.private_pem, true);
  try {
    distsign::WriteNewFile(args[1], pair.public_pem, false);
  } catch (...) {
    // Removing the private key keeps the promise that a failed keygen writes nothing; the result
    // of the removal is not checked.
    std::remove(args[0].c_str());
    throw;
  }
  std::printf("private key: %s\npublic key:  %s\n", args[0].c_str(), args[1].c_str());
  return kSuccess;
}

int Sign(const std::vector<std::string>& args) {
  if (args.size() != 2) throw UsageError("sign takes KEYFILE DIR");
  const std::string& dir = args[1];
  // A key file larger than 64 KiB is refused before parsing; FromPem then rejects encrypted keys
  // and curves other than P-256.
  const distsign::SigningKey key =
      distsign::SigningKey::FromPem(distsign::ReadSmallFile(args[0], kMaxKeyFileSize));
  std::string manifest;
  // PayloadFiles is a std::map keyed by request path, so the lines come in byte order of the
  // paths, and the same folder always yields the same text to sign.
  for (const auto& [path, file] : distsign::PayloadFiles(dir))
    manifest += hv::ManifestLine(distsign::RegularFileSha256(file), path);
  // The limit is the one Verify reads manifest.txt with, so a list that is signed can also be read
  // back.
  if (manifest.size() > hv::kMaxManifestSize)
    throw hv::Exception("too many files for one digest list");
  // The signature covers the SHA-256 of exactly the bytes written to manifest.txt, and is 64
  // bytes: r then s.
  const auto signature = key.Sign(hv::Sha256(Bytes(manifest)));
  // What is written must pass the installer's own check.
  const hv::DistributionManifest signed_list =
      hv::OpenSignedManifest(key.PublicKey(), manifest, signature);
  // Files are written only after the round trip through OpenSignedManifest has passed. Each goes
  // to FILE.new and is then renamed into place, so a leftover .new file from an earlier run makes
  // the write fail.
  distsign::WriteFilesReplacing(
      {{ManifestFile(dir), manifest},
       {SignatureFile(dir),
        std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size())}});
  // The listing is printed from the parsed list, so it shows what the installer will read rather
  // than the text that was built.
  for (const auto& [path, digest] : signed_list.Entries())
    std::printf("%s  %s\n", hv::DigestHex(digest).c_str(), path.c_str());
  std::printf("signed %zu files: %s, %s\n", signed_list.Entries().size(), ManifestFile(dir).c_str(),
              SignatureFile(dir).c_str());
  return kSuccess;
}

int Verify(const std::vector<std::string>& args) {
  if (args.size() != 2) throw UsageError("verify takes PUBFILE DIR");
  const std::string& dir = args[1];
  // An empty result means the PEM text is not a P-256 public key; that is a usage problem (exit
  // 2), not a failed verification.
  const auto key = hv::P256KeyFromPem(distsign::ReadSmallFile(args[0], kMaxKeyFileSize));
  if (!key) throw hv::Exception(args[0] + " is not a PEM public key of the P-256 curve");
  // Prints the failure and yields 1, so each check can record a failure and still let the loops go
  // on to name every failing file.
  const auto failed = [](const std::string& file, const std::string& reason) {
    std::fprintf(stderr, "distsign: %s: %s\n", file.c_str(), reason.c_str());
    return kVerificationFailed;
  };
  std::optional<hv::DistributionManifest> manifest;
  // Tracks which read is under way, so that a generic failure such as a missing or oversized file
  // blames the right one of the two files.
  std::string file_at_fault = ManifestFile(dir);
  try {
    const std::string text = distsign::ReadSmallFile(file_at_fault, hv::kMaxManifestSize);
    file_at_fault = SignatureFile(dir);
    // A signature file longer than kP256SignatureSize bytes is refused by ReadSmallFile before any
    // check is made.
    const std::string signature = distsign::ReadSmallFile(file_at_fault, hv::kP256SignatureSize);
    manifest = hv::OpenSignedManifest(*key, text, Bytes(signature));
  } catch (const hv::ESignatureInvalid&) {
    // A bad signature and a malformed list are each blamed on their own file, whatever
    // file_at_fault holds.
    return failed(SignatureFile(dir), "not a signature of manifest.txt by this key");
  } catch (const hv::EManifestInvalid& error) {
    return failed(ManifestFile(dir), error.Message());
  } catch (const hv::Exception& error) {
    return failed(file_at_fault, error.Message());
  }
  int outcome = kSuccess;
  // Every listed file is checked even after a failure. A file that cannot be opened, or that is
  // not regular, counts as a failure here, not as an error of the tool.
  for (const auto& [path, digest] : manifest->Entries()) {
    const std::string file = dir + path;
    try {
      if (distsign::RegularFileSha256(file) != digest)
        outcome = failed(file, "not the file the digest list names");
    } catch (const hv::Exception& error) {
      outcome = failed(file, error.Message());
    }
  }
  // The second pass finds files that are served but not listed. PayloadFiles already leaves out
  // manifest.txt and manifest.sig, so those two are never reported.
  for (const auto& [path, file] : distsign::PayloadFiles(dir))
    if (!manifest->Find(path)) outcome = failed(file, "not in the digest list");
  // The summary is printed only when nothing failed; otherwise the exit code is 1 and each failure
  // has already been named on standard error.
  if (outcome == kSuccess)
    std::printf("verified %zu files in %s\n", manifest->Entries().size(), dir.c_str());
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  return hv::tools::RunCommandTool({"distsign", kUsage, kHelp}, argc, argv,
                                   {{"keygen", KeyGen}, {"sign", Sign}, {"verify", Verify}});
}
