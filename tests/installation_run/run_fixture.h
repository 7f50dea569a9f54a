#pragma once
// The fixture of the installation run's tests: an installation location in a
// scratch folder of the test's own (the run makes it its working folder; the
// former one is put back afterwards), a recording stand-in for the wizard
// window, and distribution servers of the test's own that serve a small
// payload and, when the downloads are checked, its digest list signed with
// the committed test key.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "installer/installation_run.h"
#include "tests/installation_run/recording_wizard.h"
#include "tests/support/scratch_folder.h"

namespace hv::testing {

inline constexpr char kEnginePath[] = "/ravel/install/GDS32.DLL";
inline constexpr char kMainArchivePath[] = "/ravel/update/helvin26.zip";
inline constexpr char kUpdateArchivePath[] = "/ravel/update/maj_ravel.zip";
inline constexpr char kListPath[] = "/ravel/manifest.txt";
inline constexpr char kSignaturePath[] = "/ravel/manifest.sig";
// The test's servers, as the run names them.
inline constexpr char kPrimaryRoot[] = "http://distribution.test:18785";
inline constexpr char kFallbackRoot[] = "http://secours.test:18785";
inline std::string Primary(const std::string& path) {
  return kPrimaryRoot + path;
}
inline std::string Fallback(const std::string& path) {
  return kFallbackRoot + path;
}

inline constexpr char kEngineFailure[] = "impossible de récupérer GDS32.DLL";
inline constexpr char kProgramFailure[] =
    "Erreur dans le transfert du program.\r\nVous devez reprendre l'installation.";
inline constexpr char kSuccess[] = "Installation client effectué avec succès! ";

// The payload. The archives' bytes matter only to the digest list: what
// their extraction writes is the test's script.
inline constexpr char kEngine[] = "MZ moteur de base";
inline constexpr char kMainArchive[] = "PK helvin26";
inline constexpr char kUpdateArchive[] = "PK maj_ravel";
inline constexpr char kProgram[] = "MZ helvin 26";

// A digest list of these files (path, content), as the release staff's tool
// writes it.
std::string DigestList(std::initializer_list<std::pair<const char*, std::string>> files);
// The list of the payload above.
std::string PayloadList();
// The signature of a list by the committed test key.
std::string TestKeySignature(const std::string& list);

class InstallationRunTest : public ::testing::Test {
 protected:
  InstallationRunTest();
  ~InstallationRunTest() override;

  void Run() { RunInstallation(wizard_, distribution_); }

  // The URLs the run asked for that end in path, in order.
  std::vector<std::string> RequestsFor(const std::string& path) const;

  // Both servers serve the engine library, the primary the archives, and
  // extracting the main archive writes the program, the update archive a
  // text file.
  void ServeDistribution();
  // The run carries the test key, and both servers serve the digest list of
  // the payload with its signature.
  void CheckDownloads();

  std::string InDir(const std::string& name) const;
  void PlaceInDir(const std::string& name, const std::string& bytes) const;
  bool ExistsInDir(const std::string& name) const;
  // The whole file; ADD_FAILURE and "" when it is missing.
  std::string ReadInDir(const std::string& name) const;

  ScratchFolder scratch_{"hvrun"};
  std::filesystem::path former_working_folder_ = std::filesystem::current_path();
  RecordingWizard wizard_;
  DistributionSettings distribution_{"distribution.test", "secours.test", 18785, std::nullopt};
};

}  // namespace hv::testing
