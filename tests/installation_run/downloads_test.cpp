// Where the run fetches each file from, and what it does when a fetch fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/installation_run/run_fixture.h"

namespace hv::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// The engine library alone has a fallback server.
struct EngineCase {
  // Printed by PrintTo below as the case's name in failure messages.
  const char* why;
  std::optional<Answer> primary;  // none: the server refuses it
  std::optional<Answer> fallback;
  // The URLs the run asks for that end in the engine path, in the order expected; when the
  // fallback is never asked, the primary is listed alone.
  std::vector<std::string> requests;
  // Whether the engine library ends up in the folder and the run goes on to the main program;
  // false expects the run to stop after the engine step.
  bool installed;
};

// Without this overload gtest would print the case as raw bytes; printing only why keeps the
// parameter's name readable.
void PrintTo(const EngineCase& c, std::ostream* os) {
  *os << c.why;
}

class EngineLibrary : public InstallationRunTest,
                      public ::testing::WithParamInterface<EngineCase> {};

TEST_P(EngineLibrary, ComesFromThePrimaryElseFromTheFallback) {
  const EngineCase& c = GetParam();
  ServeDistribution();
  wizard_.answers.erase(Primary(kEnginePath));
  wizard_.answers.erase(Fallback(kEnginePath));
  if (c.primary) wizard_.answers[Primary(kEnginePath)] = *c.primary;
  if (c.fallback) wizard_.answers[Fallback(kEnginePath)] = *c.fallback;
  Run();
  EXPECT_EQ(RequestsFor(kEnginePath), c.requests);
  if (c.installed) {
    // In "the primary breaks off", the primary wrote "MZ mot" before the connection closed, so
    // finding kEngine shows that the fallback's bytes replaced it.
    EXPECT_EQ(ReadInDir("GDS32.DLL"), kEngine) << "nothing of a transfer that broke off";
    EXPECT_THAT(wizard_.captions, ElementsAre("Moteur de base de donnée", "Programme principal."));
    EXPECT_THAT(wizard_.endings, ElementsAre(Shown(70, kSuccess), kClosed));
  } else {
    // Both servers failed, so the run shows only the engine step and leaves no partial file. It
    // shows code 80 without closing the window, asks for nothing more and moves no gauge step.
    EXPECT_FALSE(ExistsInDir("GDS32.DLL"));
    EXPECT_THAT(wizard_.captions, ElementsAre("Moteur de base de donnée"));
    EXPECT_THAT(wizard_.log, ElementsAre("Get GDS32.DLL"));
    EXPECT_THAT(wizard_.endings, ElementsAre(Shown(80, kEngineFailure))) << "the window stays open";
    EXPECT_EQ(wizard_.requests, c.requests) << "the run stops";
    EXPECT_THAT(wizard_.gauge, IsEmpty());
  }
}

// In the first case the fallback would answer other bytes, so kEngine in the folder and a single
// request show that the fallback is not asked when the primary succeeds. An Answer with true
// writes its bytes and then drops the connection.
INSTANTIATE_TEST_SUITE_P(Servers, EngineLibrary,
                         ::testing::Values(EngineCase{"the primary has it",
                                                      Answer{kEngine},
                                                      Answer{"MZ autre"},
                                                      {Primary(kEnginePath)},
                                                      true},
                                           EngineCase{"the primary refuses it",
                                                      std::nullopt,
                                                      Answer{kEngine},
                                                      {Primary(kEnginePath), Fallback(kEnginePath)},
                                                      true},
                                           EngineCase{"the primary breaks off",
                                                      Answer{"MZ mot", true},
                                                      Answer{kEngine},
                                                      {Primary(kEnginePath), Fallback(kEnginePath)},
                                                      true},
                                           EngineCase{"both fail",
                                                      Answer{"MZ mot", true},
                                                      std::nullopt,
                                                      {Primary(kEnginePath), Fallback(kEnginePath)},
                                                      false}));

// The archives come from the primary server only; the message names the
// URL that failed.
struct ArchiveCase {
  const char* why;
  // The archive's path on the servers; file is its name in the folder.
  const char* path;
  const char* file;
  std::optional<Answer> primary;
  // The last step caption and log line expected before the run stops; the log lines end with a
  // space as written.
  const char* caption;
  const char* log_line;
};

void PrintTo(const ArchiveCase& c, std::ostream* os) {
  *os << c.why;
}

class ArchiveFetch : public InstallationRunTest,
                     public ::testing::WithParamInterface<ArchiveCase> {};

TEST_P(ArchiveFetch, FailsWithThePrimaryUrlAndStops) {
  const ArchiveCase& c = GetParam();
  ServeDistribution();
  // Not a workstation, so the update archive is fetched too and its failure can be tested.
  wizard_.workstation = false;
  wizard_.answers.erase(Primary(c.path));
  if (c.primary) wizard_.answers[Primary(c.path)] = *c.primary;
  // The fallback answers the archive, so the single request checked below shows that the run never
  // turns to it for archives.
  wizard_.answers[Fallback(c.path)] = {"PK du secours"};
  Run();
  EXPECT_THAT(RequestsFor(c.path), ElementsAre(Primary(c.path)));
  // The message names the primary URL, and no close follows it.
  EXPECT_THAT(wizard_.endings,
              ElementsAre(Shown(80, "impossible de récupérer " + Primary(c.path))));
  EXPECT_EQ(wizard_.captions.back(), c.caption);
  EXPECT_EQ(wizard_.log.back(), c.log_line);
  // The engine, fetched before the archive, stays in the folder.
  EXPECT_EQ(ReadInDir("GDS32.DLL"), kEngine);
  EXPECT_FALSE(ExistsInDir(c.file));
  // Nothing is extracted. In the update case the main archive had arrived but was not yet
  // extracted, since every fetch comes before any extraction.
  EXPECT_THAT(wizard_.extracted, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ArchiveFetch,
    ::testing::Values(ArchiveCase{"the main archive refused", kMainArchivePath, "helvin26.zip",
                                  std::nullopt, "Programme principal.", "Get helvin.zip "},
                      ArchiveCase{"the main archive broken off", kMainArchivePath, "helvin26.zip",
                                  Answer{"PK hel", true}, "Programme principal.",
                                  "Get helvin.zip "},
                      ArchiveCase{"the update archive refused", kUpdateArchivePath, "maj_ravel.zip",
                                  std::nullopt, "Programme Mise à jour.", "Get maj_ravel.zip "}));

struct PortCase {
  // The server port, and the first URL expected, which is the engine library's on the primary
  // server.
  int port;
  const char* first_url;
};

class ServerPort : public InstallationRunTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(ServerPort, IsNamedInTheUrlsUnlessItIsTheStandardOne) {
  // ServeDistribution is not called, so the first request, the engine's, is refused but still
  // recorded.
  distribution_.port = GetParam().port;
  Run();
  // ASSERT stops the test before front() could be reached on an empty record.
  ASSERT_THAT(wizard_.requests, Not(IsEmpty()));
  EXPECT_EQ(wizard_.requests.front(), GetParam().first_url);
}

// Port 80 is left out of the host, while 8080 is kept as ":8080".
INSTANTIATE_TEST_SUITE_P(
    Ports, ServerPort,
    ::testing::Values(PortCase{80, "http://distribution.test/ravel/install/GDS32.DLL"},
                      PortCase{8080, "http://distribution.test:8080/ravel/install/GDS32.DLL"}));

// What a stopped run fetched completely stays in the folder and is not
// fetched again.
TEST_F(InstallationRunTest, ASecondRunFetchesOnlyWhatTheFirstLacked) {
  // In the first run the main archive is refused, so the run stops after fetching the engine.
  ServeDistribution();
  wizard_.answers.erase(Primary(kMainArchivePath));
  Run();
  const std::string failure = Shown(80, "impossible de récupérer " + Primary(kMainArchivePath));
  ASSERT_THAT(wizard_.endings, ElementsAre(failure));

  // The same wizard_ serves the second run, so its requests and endings are added to the first
  // run's.
  ServeDistribution();
  Run();
  // There is one engine request in all, because the second run used the file left by the first.
  EXPECT_THAT(RequestsFor(kEnginePath), ElementsAre(Primary(kEnginePath))) << "by the first run";
  EXPECT_THAT(RequestsFor(kMainArchivePath),
              ElementsAre(Primary(kMainArchivePath), Primary(kMainArchivePath)));
  EXPECT_THAT(wizard_.endings, ElementsAre(failure, Shown(70, kSuccess), kClosed));
}

TEST_F(InstallationRunTest, FilesAlreadyInTheFolderAreUsedAsTheyAre) {
  ServeDistribution();
  // Both files hold content other than the served payload, so the engine's content below shows it
  // was not replaced. Workstation stays true, so the update archive is not sought.
  PlaceInDir("GDS32.DLL", "MZ déjà là");
  PlaceInDir("helvin26.zip", "PK déjà là");
  Run();
  // No fetch and no step caption take place; the log starts with the extraction.
  EXPECT_THAT(wizard_.requests, IsEmpty());
  EXPECT_THAT(wizard_.captions, IsEmpty());
  EXPECT_THAT(wizard_.log,
              ElementsAre("Décompression de helvin", "Copier GDS32.DLL sur c:\\windows\\system32\\",
                          "Copier GDS32.DLL sur c:\\windows\\sysWOW64\\"));
  EXPECT_EQ(ReadInDir("GDS32.DLL"), "MZ déjà là");
  EXPECT_FALSE(ExistsInDir("helvin26.zip")) << "extracted, then deleted";
  EXPECT_THAT(wizard_.endings, ElementsAre(Shown(70, kSuccess), kClosed));
}

}  // namespace
}  // namespace hv::testing
