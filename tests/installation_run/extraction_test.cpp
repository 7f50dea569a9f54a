// What the run does with the archives in the folder, and how it ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/installation_run/run_fixture.h"

namespace hv::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;

// The log lines of the engine's two system copies, checked in order here and by their absence
// below.
constexpr char kSystem32Copy[] = "Copier GDS32.DLL sur c:\\windows\\system32\\";
constexpr char kSysWow64Copy[] = "Copier GDS32.DLL sur c:\\windows\\sysWOW64\\";

struct KindCase {
  const char* why;
  bool workstation;
  // The log lines, captions and fetched paths expected, each compared whole and in order.
  std::vector<std::string> log;
  std::vector<std::string> captions;
  std::vector<std::string> fetched;  // paths, from the primary server
};

void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.why;
}

class SuccessfulRun : public InstallationRunTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(SuccessfulRun, InstallsAndClosesTheWindowAfterItsMessage) {
  const KindCase& c = GetParam();
  ServeDistribution();
  wizard_.workstation = c.workstation;
  Run();
  EXPECT_EQ(wizard_.log, c.log);
  EXPECT_EQ(wizard_.captions, c.captions);
  // The expected URLs are the primary root before each path; comparing the whole record shows that
  // the fallback is never asked.
  std::vector<std::string> fetched;
  for (const std::string& path : c.fetched) fetched.push_back(Primary(path));
  EXPECT_EQ(wizard_.requests, fetched);
  // Both kinds go through the same gauge steps.
  EXPECT_THAT(wizard_.gauge, ElementsAre(1, 2, 3, 5, 7, 8));
  EXPECT_THAT(wizard_.endings, ElementsAre(Shown(70, kSuccess), kClosed));

  const std::string& location = wizard_.location;
  ASSERT_THAT(wizard_.extracted, Not(IsEmpty()));
  // The main archive is extracted first, into the location itself, with its path joined by a
  // backslash.
  EXPECT_THAT(wizard_.extracted.front(), Pair(location + "\\helvin26.zip", location));
  // The archive writes helvin26.exe, yet the shortcut targets helvin.exe, which holds the program,
  // and helvin26.exe is gone, so the run renames it.
  EXPECT_THAT(wizard_.shortcuts, ElementsAre(Pair(location + "\\helvin.exe", "helvin")));
  EXPECT_EQ(ReadInDir("GDS32.DLL"), kEngine);
  EXPECT_EQ(ReadInDir("helvin.exe"), kProgram);
  EXPECT_EQ(ReadInDir("LISEZMOI.txt"), "Lisez-moi");
  // After a successful run, neither archive nor the extracted helvin26.exe remains.
  for (const char* gone : {"helvin26.exe", "helvin26.zip", "maj_ravel.zip"})
    EXPECT_FALSE(ExistsInDir(gone)) << gone;
  // The run names the system folders as Windows does: elsewhere the copies
  // are files of the working folder.
  for (const char* copy : {"c:\\windows\\system32\\GDS32.DLL", "c:\\windows\\sysWOW64\\GDS32.DLL"})
    EXPECT_EQ(ReadInDir(copy), kEngine) << copy;
}

// In the server's log, every fetch comes before the first extraction, and the update is extracted
// after the engine's system copies.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SuccessfulRun,
    ::testing::Values(KindCase{"a workstation",
                               true,
                               {"Get GDS32.DLL", "Get helvin.zip ", "Décompression de helvin",
                                kSystem32Copy, kSysWow64Copy},
                               {"Moteur de base de donnée", "Programme principal."},
                               {kEnginePath, kMainArchivePath}},
                      KindCase{"a server fetches and extracts the update too",
                               false,
                               {"Get GDS32.DLL", "Get helvin.zip ", "Get maj_ravel.zip ",
                                "Décompression de helvin", kSystem32Copy, kSysWow64Copy,
                                "Décompression de maj_ravel"},
                               {"Moteur de base de donnée", "Programme principal.",
                                "Programme Mise à jour."},
                               {kEnginePath, kMainArchivePath, kUpdateArchivePath}}));

TEST_F(InstallationRunTest, AWorkstationExtractsAStrayUpdateArchiveButFetchesNone) {
  ServeDistribution();
  // Placed before the run, with the workstation setting left true.
  PlaceInDir("maj_ravel.zip", kUpdateArchive);
  Run();
  EXPECT_THAT(RequestsFor(kUpdateArchivePath), IsEmpty());
  EXPECT_THAT(wizard_.log, Contains("Décompression de maj_ravel"));
  EXPECT_EQ(ReadInDir("maj_ravel.txt"), "mise à jour");
  EXPECT_FALSE(ExistsInDir("maj_ravel.zip"));
  EXPECT_THAT(wizard_.endings, ElementsAre(Shown(70, kSuccess), kClosed));
}

// An archive that fails is a failed transfer of the program: it is deleted,
// the window closes after the message, and the next run fetches it again.
struct DropCase {
  const char* why;
  const char* file;
  const char* path;
  // Changes the wizard's script before the first run so that one step fails.
  void (*spoil)(RecordingWizard& wizard);
};

void PrintTo(const DropCase& c, std::ostream* os) {
  *os << c.why;
}

class FailingArchive : public InstallationRunTest,
                       public ::testing::WithParamInterface<DropCase> {};

TEST_P(FailingArchive, IsDroppedAndFetchedAgainByTheNextRun) {
  const DropCase& c = GetParam();
  ServeDistribution();
  // Not a workstation, so the update archive is fetched and extracted and its failures can be
  // tested.
  wizard_.workstation = false;
  c.spoil(wizard_);
  Run();
  // Unlike a failed fetch, the code 70 program failure is followed by the window closing.
  EXPECT_THAT(wizard_.endings, ElementsAre(Shown(70, kProgramFailure), kClosed));
  EXPECT_FALSE(ExistsInDir(c.file));

  // ServeDistribution replaces both extraction entries whole, which undoes failing_members and
  // opens; it leaves shortcuts_fail as it is, hence the reset by hand.
  ServeDistribution();
  wizard_.shortcuts_fail = false;
  Run();
  // The archive is requested twice, so the dropped file was fetched again.
  EXPECT_THAT(RequestsFor(c.path), ElementsAre(Primary(c.path), Primary(c.path)));
  EXPECT_THAT(wizard_.endings,
              ElementsAre(Shown(70, kProgramFailure), kClosed, Shown(70, kSuccess), kClosed));
}

INSTANTIATE_TEST_SUITE_P(
    Archives, FailingArchive,
    ::testing::Values(
        DropCase{"main archive whose members fail", "helvin26.zip", kMainArchivePath,
                 [](RecordingWizard& w) { w.extractions["helvin26.zip"].failing_members = 2; }},
        DropCase{"main archive that cannot be opened", "helvin26.zip", kMainArchivePath,
                 [](RecordingWizard& w) { w.extractions["helvin26.zip"].opens = false; }},
        DropCase{"main archive whose shortcuts cannot be made", "helvin26.zip", kMainArchivePath,
                 [](RecordingWizard& w) { w.shortcuts_fail = true; }},
        DropCase{"update archive whose members fail", "maj_ravel.zip", kUpdateArchivePath,
                 [](RecordingWizard& w) { w.extractions["maj_ravel.zip"].failing_members = 1; }},
        DropCase{"update archive that cannot be opened", "maj_ravel.zip", kUpdateArchivePath,
                 [](RecordingWizard& w) { w.extractions["maj_ravel.zip"].opens = false; }}));

TEST_F(InstallationRunTest, MembersThatFailLeaveTheFormerProgramInPlace) {
  ServeDistribution();
  wizard_.extractions["helvin26.zip"].failing_members = 1;
  PlaceInDir("helvin.exe", "MZ helvin 25");
  Run();
  // The former program is not replaced by the newly extracted one.
  EXPECT_EQ(ReadInDir("helvin.exe"), "MZ helvin 25");
  EXPECT_THAT(wizard_.shortcuts, IsEmpty());
  EXPECT_THAT(wizard_.log, Not(Contains(kSystem32Copy)));
  // Step 8 ends a successful run and is not reached here.
  EXPECT_THAT(wizard_.gauge, Not(Contains(8)));
  EXPECT_THAT(wizard_.endings, ElementsAre(Shown(70, kProgramFailure), kClosed));
}

}  // namespace
}  // namespace hv::testing
