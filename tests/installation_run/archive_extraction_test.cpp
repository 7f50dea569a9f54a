// Program archives extracted as the installation run extracts them, with the
// real extraction component on archives built in memory.
#include "installer/archive_extraction.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_operations.h"
#include "tests/support/scratch_folder.h"
#include "tests/zip/unzipper_test_support.h"
#include "tests/zip/zip_test_support.h"
#include "transfer/zip/arc_exceptions.h"
#include "transfer/zip/arc_unzipper.h"

namespace hv {
namespace {

// Shared setup: the archive is written into one scratch folder and extracted into another, and one
// unzipper is reused across calls within a test.
class ArchiveExtraction : public ::testing::Test {
 protected:
  // Always writes to the same file name, so a second call in a test replaces the first archive.
  std::string Archive(const std::vector<zt::MemberRecipe>& members) const {
    const std::string archive = scratch_.File("helvin26.zip");
    zt::WriteFileBytes(archive, zt::BuildZip(members));
    return archive;
  }

  testing::ScratchFolder scratch_{"hvextract"};
  testing::ScratchFolder folder_{"hvextracted"};
  TArcUnZipper unzipper_;
};

TEST_F(ArchiveExtraction, CountsTheMembersThatFailAndGoesOnAfterThem) {
  zt::MemberRecipe damaged = zt::StoredMember("abime.dll", "contenu");
  // Flipping one bit of the recorded CRC makes the stored bytes fail their checksum.
  damaged.crc ^= 1;
  zt::MemberRecipe unsupported = zt::StoredMember("ancien.dat", "x");
  // The method is set in both the central and local records so that neither record offers a method
  // the extractor can use.
  unsupported.method = unsupported.local_method = 12;
  const std::string archive =
      Archive({damaged, unsupported, zt::StoredMember("helvin26.exe", "MZ")});
  // Two of three members fail, and the third is still written, so a failure does not end the
  // extraction.
  EXPECT_EQ(ExtractCountingFailures(unzipper_, archive, folder_.Path()), 2);
  EXPECT_EQ(zt::ReadFileBytes(folder_.File("helvin26.exe")), "MZ");
  EXPECT_FALSE(unzipper_.OnProcessItemFailure) << "the event is given back as it was";
  // A second run over the same archive again gives 2, not 4, so the count does not carry over
  // between calls.
  EXPECT_EQ(ExtractCountingFailures(unzipper_, archive, folder_.Path()), 2)
      << "each call counts afresh";
}

TEST_F(ArchiveExtraction, WritesMembersStraightIntoTheFolderAndReleasesTheArchive) {
  // Options the component may have been given elsewhere do not apply.
  unzipper_.SetExtractOptions(eoRestorePath | eoCreateDirs);
  const std::string archive = Archive({zt::StoredMember("bin/helvin26.exe", "MZ")});
  EXPECT_EQ(ExtractCountingFailures(unzipper_, archive, folder_.Path()), 0);
  EXPECT_EQ(zt::FilesBelow(folder_.Path()),
            (std::vector<std::pair<std::string, std::string>>{{"helvin26.exe", "MZ"}}));
  // The component no longer holds the archive, and the file can then be removed.
  EXPECT_EQ(unzipper_.Archive(), nullptr);
  EXPECT_TRUE(RemoveFile(archive));
}

// is_zip picks a real archive or an HTML page under the archive's name; folder_exists picks the
// destination folder or a scratch path that is never created.
struct UnusableCase {
  const char* why;
  bool is_zip;
  bool folder_exists;
};

void PrintTo(const UnusableCase& c, std::ostream* os) {
  *os << c.why;
}

class UnusableArchive : public ArchiveExtraction,
                        public ::testing::WithParamInterface<UnusableCase> {};

// Either failure must raise EArcException and still leave the archive closed and removable.
TEST_P(UnusableArchive, RaisesAndIsReleased) {
  const std::string archive = GetParam().is_zip ? Archive({zt::StoredMember("helvin26.exe", "MZ")})
                                                : scratch_.File("helvin26.zip");
  if (!GetParam().is_zip) zt::WriteFileBytes(archive, "<html>404</html>");
  const std::string folder = GetParam().folder_exists ? folder_.Path() : scratch_.File("absent");
  EXPECT_THROW(ExtractCountingFailures(unzipper_, archive, folder), EArcException);
  EXPECT_EQ(unzipper_.Archive(), nullptr);
  EXPECT_TRUE(RemoveFile(archive));
}

INSTANTIATE_TEST_SUITE_P(
    Archives, UnusableArchive,
    ::testing::Values(UnusableCase{"not a ZIP archive", false, true},
                      UnusableCase{"a folder that does not exist, once the archive is open", true,
                                   false}));

}  // namespace
}  // namespace hv
