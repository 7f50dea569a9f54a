// The run of a program that carries the vendor's key: nothing is used that
// the signed digest list does not vouch for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "installer/distribution_manifest.h"
#include "installer/download_client.h"
#include "platform/crypto.h"
#include "tests/installation_run/run_fixture.h"
#include "tools/distsign/signing_key.h"

namespace hv::testing {
namespace {

using ::testing::AnyOf;
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::Not;

using Answers = std::map<std::string, Answer>;

// Keys of the answers map and of the recorded requests are a server root followed by a fixed path.
std::string List(const std::string& root) {
  return root + kListPath;
}
std::string Signature(const std::string& root) {
  return root + kSignaturePath;
}

// Signs the SHA-256 of the list with a freshly generated key, giving a signature of the right form
// from a different key than the served lists use.
std::string SignatureOfAnotherKey(const std::string& list) {
  const auto key = distsign::SigningKey::FromPem(distsign::GenerateKeyPair().private_pem);
  const auto signature =
      key.Sign(Sha256({reinterpret_cast<const std::uint8_t*>(list.data()), list.size()}));
  return {signature.begin(), signature.end()};
}

// A list that cannot be had counts as a failed transfer of the engine
// library, and stops the run before anything is fetched or written.
struct RefusedListCase {
  // why names the case in test output; spoil edits the served answers after the distribution is
  // set up.
  const char* why;
  void (*spoil)(Answers& answers);
};

void PrintTo(const RefusedListCase& c, std::ostream* os) {
  *os << c.why;
}

class RefusedList : public InstallationRunTest,
                    public ::testing::WithParamInterface<RefusedListCase> {};

TEST_P(RefusedList, StopsTheRunBeforeAnythingIsWritten) {
  ServeDistribution();
  CheckDownloads();
  // Must follow ServeDistribution, so the edits replace or remove answers already in place.
  GetParam().spoil(wizard_.answers);
  Run();
  // Whatever spoils the list, the run ends as a failed engine transfer at step 80, and no file or
  // gauge progress follows.
  EXPECT_THAT(wizard_.endings, ElementsAre(Shown(80, kEngineFailure)));
  EXPECT_THAT(wizard_.captions, ElementsAre("Moteur de base de donnée"));
  EXPECT_THAT(wizard_.log, ElementsAre("Get GDS32.DLL"));
  // Only the list and its signature were asked for: no download was attempted.
  EXPECT_THAT(wizard_.requests, Each(AnyOf(EndsWith(kListPath), EndsWith(kSignaturePath))));
  EXPECT_THAT(wizard_.gauge, IsEmpty());
  EXPECT_FALSE(ExistsInDir("GDS32.DLL"));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RefusedList,
    ::testing::Values(RefusedListCase{"no list on either server",
                                      [](Answers& a) {
                                        for (const char* root : {kPrimaryRoot, kFallbackRoot})
                                          a.erase(List(root));
                                      }},
                      RefusedListCase{"no signature on either server",
                                      [](Answers& a) {
                                        for (const char* root : {kPrimaryRoot, kFallbackRoot})
                                          a.erase(Signature(root));
                                      }},
                      RefusedListCase{"signatures made with another key",
                                      [](Answers& a) {
                                        for (const char* root : {kPrimaryRoot, kFallbackRoot})
                                          a[Signature(root)] = {
                                              SignatureOfAnotherKey(PayloadList())};
                                      }},
                      RefusedListCase{"lists changed after their signing",
                                      [](Answers& a) {
                                        for (const char* root : {kPrimaryRoot, kFallbackRoot})
                                          a[List(root)] = {PayloadList() +
                                                           ManifestLine({}, "/ravel/intrus.exe")};
                                      }},
                      RefusedListCase{"the primary's list, signed only on the fallback",
                                      [](Answers& a) {
                                        // Each server now lacks one of the pair, so success would
                                        // need a list from one server checked against a signature
                                        // from the other; the run refuses that pairing.
                                        a.erase(Signature(kPrimaryRoot));
                                        a.erase(List(kFallbackRoot));
                                      }},
                      RefusedListCase{"lists beyond the size of a list on either server",
                                      [](Answers& a) {
                                        for (const char* root : {kPrimaryRoot, kFallbackRoot})
                                          a[List(root)].bytes.resize(kMaxManifestSize + 1, '\n');
                                      }},
                      RefusedListCase{"signatures beyond the size of a signature on either server",
                                      [](Answers& a) {
                                        for (const char* root : {kPrimaryRoot, kFallbackRoot})
                                          a[Signature(root)].bytes.resize(kP256SignatureSize + 1);
                                      }}));

// The body limit recorded for each URL caps the list, the signature and each download at its own
// maximum size.
TEST_F(InstallationRunTest, TheListAndItsSignatureAreFetchedNoLargerThanTheyCanBe) {
  ServeDistribution();
  CheckDownloads();
  Run();
  EXPECT_THAT(wizard_.endings, ElementsAre(Shown(70, kSuccess), kClosed));
  EXPECT_EQ(wizard_.body_limits[List(kPrimaryRoot)], static_cast<std::int64_t>(kMaxManifestSize));
  EXPECT_EQ(wizard_.body_limits[Signature(kPrimaryRoot)],
            static_cast<std::int64_t>(kP256SignatureSize));
  for (const char* path : {kEnginePath, kMainArchivePath})
    EXPECT_EQ(wizard_.body_limits[Primary(path)], kMaxDownloadSize) << path;
}

// With no list on the primary, the run still succeeds and fetches the fallback's signature.
TEST_F(InstallationRunTest, TheListComesFromTheFallbackWhenThePrimaryHasNone) {
  ServeDistribution();
  CheckDownloads();
  wizard_.answers.erase(List(kPrimaryRoot));
  Run();
  EXPECT_THAT(wizard_.endings, ElementsAre(Shown(70, kSuccess), kClosed));
  EXPECT_THAT(wizard_.requests, Contains(Signature(kFallbackRoot)));
}

// A download the list does not vouch for is a failed transfer of that file.
struct UnvouchedCase {
  const char* why;
  void (*spoil)(Answers& answers);
  // The single ending the run must show.
  std::string ending;
  // Whether the engine library is expected in the folder, which depends on whether its transfer
  // came before the failure.
  bool engine_installed;
};

void PrintTo(const UnvouchedCase& c, std::ostream* os) {
  *os << c.why;
}

class UnvouchedDownload : public InstallationRunTest,
                          public ::testing::WithParamInterface<UnvouchedCase> {};

// In every case the main archive is neither kept nor extracted.
TEST_P(UnvouchedDownload, IsAFailedTransfer) {
  const UnvouchedCase& c = GetParam();
  ServeDistribution();
  CheckDownloads();
  c.spoil(wizard_.answers);
  Run();
  EXPECT_THAT(wizard_.endings, ElementsAre(c.ending));
  if (c.engine_installed) {
    EXPECT_EQ(ReadInDir("GDS32.DLL"), kEngine);
  } else {
    EXPECT_FALSE(ExistsInDir("GDS32.DLL"));
  }
  EXPECT_FALSE(ExistsInDir("helvin26.zip"));
  EXPECT_THAT(wizard_.extracted, IsEmpty());
}

// The failure names the primary's URL of the main archive.
const std::string kMainArchiveFailure =
    Shown(80, "impossible de récupérer " + Primary(kMainArchivePath));

INSTANTIATE_TEST_SUITE_P(
    Downloads, UnvouchedDownload,
    ::testing::Values(UnvouchedCase{"the engine library changed on both servers",
                                    [](Answers& a) {
                                      // Changed on both servers, so no genuine copy exists and the
                                      // engine step fails.
                                      for (const char* root : {kPrimaryRoot, kFallbackRoot})
                                        a[root + std::string(kEnginePath)] = {"MZ moteur changé"};
                                    },
                                    Shown(80, kEngineFailure), false},
                      UnvouchedCase{"the main archive changed",
                                    [](Answers& a) {
                                      // Changed on the primary only; the expected ending still
                                      // names the primary's URL, and the engine, fetched earlier,
                                      // stays installed.
                                      a[kPrimaryRoot + std::string(kMainArchivePath)] = {
                                          "PK changé"};
                                    },
                                    kMainArchiveFailure, true},
                      UnvouchedCase{"a list that lacks the main archive",
                                    [](Answers& a) {
                                      // A list correctly signed with the test key but without the
                                      // main archive: the signature passes, so the failure comes
                                      // from the missing entry alone.
                                      const std::string list =
                                          DigestList({{kEnginePath, kEngine},
                                                      {kUpdateArchivePath, kUpdateArchive}});
                                      for (const char* root : {kPrimaryRoot, kFallbackRoot}) {
                                        a[List(root)] = {list};
                                        a[Signature(root)] = {TestKeySignature(list)};
                                      }
                                    },
                                    kMainArchiveFailure, true}));

// A digest mismatch on the primary leads to one more request, to the fallback, whose copy is
// genuine and installed.
TEST_F(InstallationRunTest, AnEngineLibraryChangedOnThePrimaryComesFromTheFallback) {
  ServeDistribution();
  CheckDownloads();
  wizard_.answers[Primary(kEnginePath)] = {"MZ moteur changé"};
  Run();
  EXPECT_THAT(RequestsFor(kEnginePath), ElementsAre(Primary(kEnginePath), Fallback(kEnginePath)));
  EXPECT_EQ(ReadInDir("GDS32.DLL"), kEngine);
  EXPECT_THAT(wizard_.endings, ElementsAre(Shown(70, kSuccess), kClosed));
}

// A file already in the folder is used only when the list vouches for it.
struct PresentFileCase {
  // file is the name in the install folder, path the server path it would come from, genuine the
  // content the list vouches for.
  const char* file;
  const char* path;
  const char* genuine;
};

void PrintTo(const PresentFileCase& c, std::ostream* os) {
  *os << c.file;
}

class PresentFile : public InstallationRunTest,
                    public ::testing::WithParamInterface<PresentFileCase> {};

// A genuine copy in the folder means no request for that path.
TEST_P(PresentFile, IsUsedWhenGenuine) {
  ServeDistribution();
  CheckDownloads();
  PlaceInDir(GetParam().file, GetParam().genuine);
  Run();
  EXPECT_THAT(RequestsFor(GetParam().path), IsEmpty());
  EXPECT_THAT(wizard_.endings, ElementsAre(Shown(70, kSuccess), kClosed));
}

// A counterfeit copy is replaced by exactly one request, to the primary.
TEST_P(PresentFile, IsDeletedAndFetchedAgainWhenNot) {
  ServeDistribution();
  CheckDownloads();
  PlaceInDir(GetParam().file, "contrefait");
  Run();
  EXPECT_THAT(RequestsFor(GetParam().path), ElementsAre(Primary(GetParam().path)));
  EXPECT_EQ(ReadInDir("GDS32.DLL"), kEngine);
  EXPECT_THAT(wizard_.endings, ElementsAre(Shown(70, kSuccess), kClosed));
}

INSTANTIATE_TEST_SUITE_P(Files, PresentFile,
                         ::testing::Values(PresentFileCase{"GDS32.DLL", kEnginePath, kEngine},
                                           PresentFileCase{"helvin26.zip", kMainArchivePath,
                                                           kMainArchive}));

// The update archive is not fetched by the run; a counterfeit one found in the folder is deleted
// without extraction, so no maj_ravel.txt appears.
TEST_F(InstallationRunTest, AStrayUpdateArchiveThatIsNotGenuineIsDeletedUnextracted) {
  ServeDistribution();
  CheckDownloads();
  PlaceInDir("maj_ravel.zip", "PK contrefait");
  Run();
  EXPECT_THAT(wizard_.log, Not(Contains("Décompression de maj_ravel")));
  EXPECT_FALSE(ExistsInDir("maj_ravel.zip"));
  EXPECT_FALSE(ExistsInDir("maj_ravel.txt"));
  EXPECT_THAT(RequestsFor(kUpdateArchivePath), IsEmpty());
  EXPECT_THAT(wizard_.endings, ElementsAre(Shown(70, kSuccess), kClosed));
}

}  // namespace
}  // namespace hv::testing
