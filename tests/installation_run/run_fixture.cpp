/*
 * Builds the fixture's payload and servers. DigestList and PayloadList write the payload's digest
 * lines, and TestKeySignature signs such a list with the committed private test key.
 * ServeDistribution and CheckDownloads fill the wizard's answers and extractions. The constructor
 * points the wizard at a folder under the scratch folder, the destructor restores the former
 * working folder, and the folder helpers resolve names inside the location.
 */
#include "tests/installation_run/run_fixture.h"

#include <fstream>
#include <iterator>

#include "installer/distribution_manifest.h"
#include "installer/installer_formats.h"
#include "installer/vendor_key.h"
#include "platform/file_system.h"
#include "tools/distsign/payload_files.h"
#include "tools/distsign/signing_key.h"

namespace hv::testing {
namespace {

// A view over the string's characters, valid only while text lives.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Read from the HV_TEST_KEYS folder, capped at 64 KiB.
std::string KeyFile(const char* name) {
  return distsign::ReadSmallFile(std::string(HV_TEST_KEYS) + "/" + name, 64 * 1024);
}

}  // namespace

std::string DigestList(std::initializer_list<std::pair<const char*, std::string>> files) {
  std::string list;
  // One ManifestLine per file, made of its SHA-256 and path, in the order given.
  for (const auto& [path, content] : files) list += ManifestLine(Sha256(Bytes(content)), path);
  return list;
}

std::string PayloadList() {
  return DigestList({{kEnginePath, kEngine},
                     {kMainArchivePath, kMainArchive},
                     {kUpdateArchivePath, kUpdateArchive}});
}

std::string TestKeySignature(const std::string& list) {
  // Static, so the key is parsed once for all tests.
  static const distsign::SigningKey key =
      distsign::SigningKey::FromPem(KeyFile("test-private.pem"));
  const auto signature = key.Sign(Sha256(Bytes(list)));
  return {signature.begin(), signature.end()};
}

InstallationRunTest::InstallationRunTest() {
  // As the wizard does at its creation: the date label is written in them.
  SetInstallerFormats();
  // The folder is only named here; PlaceInDir creates it.
  wizard_.location = scratch_.File("Helvin");
}

InstallationRunTest::~InstallationRunTest() {
  // The run makes the location its working folder, so without this the next test would start
  // there.
  std::filesystem::current_path(former_working_folder_);
}

std::vector<std::string> InstallationRunTest::RequestsFor(const std::string& path) const {
  std::vector<std::string> found;
  for (const std::string& url : wizard_.requests)
    if (url.ends_with(path)) found.push_back(url);
  return found;
}

void InstallationRunTest::ServeDistribution() {
  // Each entry is assigned over what was there, so answers a test erased come back while other
  // URLs keep theirs.
  wizard_.answers[Primary(kEnginePath)] = {kEngine};
  wizard_.answers[Fallback(kEnginePath)] = {kEngine};
  wizard_.answers[Primary(kMainArchivePath)] = {kMainArchive};
  wizard_.answers[Primary(kUpdateArchivePath)] = {kUpdateArchive};
  wizard_.extractions["helvin26.zip"] = {
      {{"helvin26.exe", kProgram}, {"LISEZMOI.txt", "Lisez-moi"}}};
  wizard_.extractions["maj_ravel.zip"] = {{{"maj_ravel.txt", "mise à jour"}}};
}

void InstallationRunTest::CheckDownloads() {
  distribution_.vendor_key = P256KeyFromPem(KeyFile("test-public.pem")).value();
  const std::string list = PayloadList();
  // Both roots serve the same list and signature, so a fetch from the fallback can be checked too.
  for (const char* root : {kPrimaryRoot, kFallbackRoot}) {
    wizard_.answers[root + std::string(kListPath)] = {list};
    wizard_.answers[root + std::string(kSignaturePath)] = {TestKeySignature(list)};
  }
}

std::string InstallationRunTest::InDir(const std::string& name) const {
  return (std::filesystem::path(wizard_.location) / name).string();
}

void InstallationRunTest::PlaceInDir(const std::string& name, const std::string& bytes) const {
  // Only the last level is created, and an existing folder raises no error.
  std::filesystem::create_directory(wizard_.location);
  // Any earlier file of that name is overwritten.
  std::ofstream(InDir(name), std::ios::binary) << bytes;
}

bool InstallationRunTest::ExistsInDir(const std::string& name) const {
  return FileExists(InDir(name));
}

std::string InstallationRunTest::ReadInDir(const std::string& name) const {
  std::ifstream file(InDir(name), std::ios::binary);
  // A missing file fails the test, but "" is still returned so the caller's own check reports too.
  if (!file) {
    ADD_FAILURE() << name << " is missing";
    return "";
  }
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace hv::testing
