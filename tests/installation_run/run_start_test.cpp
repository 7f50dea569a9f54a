// The run's first steps: the page, the proxy, the folder and the
// configuration file, which come before any download.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string_view>

#include "base/stream_errors.h"
#include "tests/installation_run/run_fixture.h"

namespace hv::testing {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Only ServeDistribution is set up, and the test checks that exactly one page is shown with
// exactly one date.
TEST_F(InstallationRunTest, ShowsTheInstallationPageAndTheDate) {
  ServeDistribution();
  Run();
  EXPECT_EQ(wizard_.pages_shown, 1);
  ASSERT_EQ(wizard_.dates.size(), 1u);
  // The date must read as year, month and day joined by dots, then the time, as in 2017.03.04
  // 09:05:07, the layout the installer's formats give. regex_match needs the whole text to match.
  EXPECT_TRUE(std::regex_match(wizard_.dates[0], std::regex(R"(\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d)")))
      << wizard_.dates[0];
}

struct ProxyCase {
  const char* why;
  bool box_ticked;
  ProxyFields system_proxy;
  const char* used;  // "host:port", "" for none
};

// Google Test finds this overload by argument lookup and prints the reason instead of the raw
// bytes of the case.
void PrintTo(const ProxyCase& c, std::ostream* os) {
  *os << c.why;
}

class RunProxy : public InstallationRunTest, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(RunProxy, EveryRequestGoesThroughTheProxyTheSettingsGive) {
  const ProxyCase& c = GetParam();
  ServeDistribution();
  wizard_.proxy_box_ticked = c.box_ticked;
  wizard_.system_proxy = c.system_proxy;
  Run();
  // Checked first because Each holds for an empty list, so a run that made no request would
  // otherwise pass.
  ASSERT_THAT(wizard_.proxies, Not(IsEmpty()));
  EXPECT_THAT(wizard_.proxies, Each(std::string(c.used)));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RunProxy,
    ::testing::Values(
        ProxyCase{
            "ticked, with a system proxy", true, {"proxy.clinique", "3128"}, "proxy.clinique:3128"},
        ProxyCase{"unticked: the system proxy is not used", false, {"proxy.clinique", "3128"}, ""},
        ProxyCase{"ticked, but the refill found no system proxy", true, {"", "0"}, ""}));

struct ConfigurationCase {
  const char* why;
  bool workstation;
  // The file's lines, "LOCATION" standing for the installation folder.
  const char* lines[4];
};

void PrintTo(const ConfigurationCase& c, std::ostream* os) {
  *os << c.why;
}

class RunConfiguration : public InstallationRunTest,
                         public ::testing::WithParamInterface<ConfigurationCase> {};

// Written even when no download succeeds.
TEST_P(RunConfiguration, IsWrittenFromThePagesBeforeAnyDownload) {
  const ConfigurationCase& c = GetParam();
  wizard_.workstation = c.workstation;
  Run();
  // No distribution is served, so the run ends at this failure, which shows the file was written
  // before the first download.
  ASSERT_THAT(wizard_.endings, ElementsAre(Shown(80, kEngineFailure)));
  std::string expected;
  // Each line is copied so LOCATION can be replaced in it; lines are joined with CR LF, the last
  // one included.
  for (std::string line : c.lines) {
    if (const auto at = line.find("LOCATION"); at != std::string::npos)
      line.replace(at, std::string_view("LOCATION").size(), wizard_.location);
    expected += line + "\r\n";
  }
  // The run names the file as Windows does, whatever the system.
  std::ifstream file(wizard_.location + "\\ravel.ini", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RunConfiguration,
    ::testing::Values(ConfigurationCase{"a workstation names the server and the database typed",
                                        true,
                                        {"SERVEUR", "LOCATION\\ravel.ib", "SERVEUR=SERVEUR",
                                         "DATABASE=d:\\helvin\\ravel.ib"}},
                      ConfigurationCase{"a server names itself and the local database",
                                        false,
                                        {"PC-ACCUEIL", "LOCATION\\ravel.ib", "SERVEUR=PC-ACCUEIL",
                                         "DATABASE=LOCATION\\ravel.ib"}}));

TEST_F(InstallationRunTest, AFolderThatCannotBeCreatedEscapesTheRun) {
  ServeDistribution();
  wizard_.location = scratch_.File("parti") + "/Helvin";
  // The exception leaves Run with no ending shown and no request made, so the folder is created
  // before anything is fetched.
  EXPECT_THROW(Run(), EInOutError);
  EXPECT_THAT(wizard_.endings, IsEmpty());
  EXPECT_THAT(wizard_.requests, IsEmpty());
}

}  // namespace
}  // namespace hv::testing
