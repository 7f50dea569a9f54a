/*
 * DistributionManifest::Parse reads a digest list, one line per file: 64 lower-case hex digits,
 * two blanks, an absolute path, then CR LF. Find looks a path up in the parsed list, and
 * ManifestLine writes one such line from a digest. Any fault throws EManifestInvalid with a
 * message naming the line, counted from 1. The whole list is capped by kMaxManifestSize and each
 * path by kMaxManifestPathLength.
 */
#include "installer/distribution_manifest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace hv {
namespace {

const std::string kDigest(64, 'a');
const std::string kOtherDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Builds one well-formed line, so each test varies only the part it probes; the default digest is
// 64 'a' digits.
std::string Line(const std::string& path, const std::string& digest = kDigest) {
  return digest + "  " + path + "\r\n";
}

TEST(DistributionManifestTest, ReadsEveryLine) {
  const auto manifest = DistributionManifest::Parse(Line("/ravel/install/GDS32.DLL", kOtherDigest) +
                                                    Line("/ravel/update/helvin26.zip"));
  ASSERT_EQ(manifest.Entries().size(), 2u);
  const Sha256Digest* digest = manifest.Find("/ravel/install/GDS32.DLL");
  ASSERT_NE(digest, nullptr);
  EXPECT_EQ(DigestHex(*digest), kOtherDigest);
  EXPECT_EQ(DigestHex(*manifest.Find("/ravel/update/helvin26.zip")), kDigest);
}

// Lookups are exact: a change of case, a missing leading slash, one character less or more, a
// trailing blank and an empty path all miss.
TEST(DistributionManifestTest, FindsOnlyExactPaths) {
  const auto manifest = DistributionManifest::Parse(Line("/ravel/update/helvin26.zip"));
  for (const char* other :
       {"/ravel/update/HELVIN26.ZIP", "ravel/update/helvin26.zip", "/ravel/update/helvin26.zi",
        "/ravel/update/helvin26.zip ", "/ravel/update/maj_ravel.zip", ""})
    EXPECT_EQ(manifest.Find(other), nullptr) << other;
}

TEST(DistributionManifestTest, AnEmptyListNamesNothing) {
  EXPECT_TRUE(DistributionManifest::Parse("").Entries().empty());
}

TEST(DistributionManifestTest, WritesWhatItReads) {
  Sha256Digest digest{};
  // Byte i holds i * 9 modulo 256, so byte 3 is 27, written 1b, and byte 29 wraps from 261 to 5,
  // written 05.
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 9);
  const std::string line = ManifestLine(digest, "/ravel/manifest-test");
  EXPECT_EQ(
      line,
      "0009121b242d363f48515a636c757e879099a2abb4bdc6cfd8e1eaf3fc050e17  /ravel/manifest-test\r\n");
  // Parsing the written line gives the same 32 bytes back.
  EXPECT_EQ(*DistributionManifest::Parse(line).Find("/ravel/manifest-test"), digest);
}

struct RefusedCase {
  const char* why;
  std::string text;
  const char* message_part;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.why;
}

class RefusedManifestTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedManifestTest, IsRefusedWithItsLine) {
  try {
    DistributionManifest::Parse(GetParam().text);
    FAIL() << "accepted";
  } catch (const EManifestInvalid& error) {
    // Only part of the message is matched, so a case passes whatever wording follows the shown
    // words.
    EXPECT_NE(error.Message().find(GetParam().message_part), std::string::npos) << error.Message();
  }
}

const std::string kGood = Line("/ravel/install/GDS32.DLL");

// The fields are taken at fixed places: in "65 digits" the 65th digit sits where the first blank
// belongs, and in "three blanks" the third blank starts the path. "a list beyond the limit" fails
// on its size, not on its bare LF, so the size is checked before any line is read.
INSTANTIATE_TEST_SUITE_P(
    HostileInput, RefusedManifestTest,
    ::testing::Values(
        RefusedCase{"last line without its line end", kGood + kDigest + "  /ravel/a",
                    "line 2: does not end in CR LF"},
        RefusedCase{"LF alone ends no line", kDigest + "  /ravel/a\n",
                    "line 1: does not end in CR LF"},
        RefusedCase{"CR alone ends no line", kDigest + "  /ravel/a\r",
                    "line 1: does not end in CR LF"},
        RefusedCase{"a bare LF inside a line", kDigest + "  /ravel/a\n" + kGood,
                    "line 1: holds a lone CR or LF"},
        RefusedCase{"a bare CR inside a line", kDigest + "  /ravel/a\r" + kGood,
                    "line 1: holds a lone CR or LF"},
        RefusedCase{"an empty line", kGood + "\r\n", "line 2: does not start with 64"},
        RefusedCase{"upper-case hex", Line("/ravel/a", std::string(64, 'A')),
                    "line 1: does not start with 64"},
        RefusedCase{"a digit that is no hex", Line("/ravel/a", std::string(63, 'a') + "g"),
                    "line 1: does not"},
        RefusedCase{"63 digits", Line("/ravel/a", std::string(63, 'a')),
                    "line 1: does not start with 64"},
        RefusedCase{"65 digits", Line("/ravel/a", std::string(65, 'a')),
                    "line 1: lacks the two blanks"},
        RefusedCase{"a sign before the digits", Line("/ravel/a", "-" + std::string(63, 'a')),
                    "does not start"},
        RefusedCase{"one blank", kDigest + " /ravel/a\r\n", "line 1: lacks the two blanks"},
        RefusedCase{"a tab", kDigest + "\t /ravel/a\r\n", "line 1: lacks the two blanks"},
        RefusedCase{"three blanks", kDigest + "   /ravel/a\r\n", "line 1: names no valid path"},
        RefusedCase{"no path", kDigest + "  \r\n", "line 1: names no valid path"},
        RefusedCase{"a relative path", Line("ravel/a"), "line 1: names no valid path"},
        RefusedCase{"a blank in the path", Line("/ravel/a b"), "names no valid path"},
        RefusedCase{"a trailing blank", Line("/ravel/a "), "names no valid path"},
        RefusedCase{"a control byte", Line(std::string("/ravel/a\x01")), "names no valid path"},
        RefusedCase{"a NUL byte", Line(std::string("/ravel/a\0b", 10)), "names no valid path"},
        RefusedCase{"DEL", Line("/ravel/a\x7F"), "names no valid path"},
        RefusedCase{"a byte above ASCII", Line("/ravel/\xE9t\xE9"), "names no valid path"},
        RefusedCase{"a folder", Line("/ravel/update/"), "names no valid path"},
        RefusedCase{"an empty segment", Line("/ravel//a"), "names no valid path"},
        RefusedCase{"a dot segment", Line("/ravel/./a"), "names no valid path"},
        RefusedCase{"climbing out", Line("/ravel/../../etc/passwd"), "names no valid path"},
        RefusedCase{"a path too long", Line("/" + std::string(kMaxManifestPathLength, 'a')),
                    "names no valid path"},
        RefusedCase{"the same path twice", kGood + Line("/ravel/install/GDS32.DLL", kOtherDigest),
                    "line 2: lists /ravel/install/GDS32.DLL a second time"},
        RefusedCase{"the same line twice", kGood + kGood, "line 2: lists"},
        RefusedCase{"a byte-order mark", "\xEF\xBB\xBF" + kGood, "line 1: does not start"},
        RefusedCase{"a long line", kDigest + "  /" + std::string(100000, 'a') + "\r\n",
                    "names no valid path"},
        RefusedCase{"a line of a megabyte without end", std::string(kMaxManifestSize, 'a'),
                    "does not end in CR LF"},
        RefusedCase{"a list beyond the limit", std::string(kMaxManifestSize + 1, '\n'),
                    "more than 1048576"}));

TEST(DistributionManifestTest, ALongPathUpToTheLimitIsRead) {
  // With the leading slash the path is exactly kMaxManifestPathLength characters long, one less
  // than in the refused "a path too long" case, so the limit is inclusive.
  const std::string path = "/" + std::string(kMaxManifestPathLength - 1, 'a');
  EXPECT_NE(DistributionManifest::Parse(Line(path)).Find(path), nullptr);
}

TEST(DistributionManifestTest, AFullListAtTheLimitIsRead) {
  std::string text;
  std::size_t count = 0;
  // Each line is 77 bytes: 64 digits, two blanks, a 9-character path and CR LF. Lines are added
  // until the next would pass kMaxManifestSize, so the text fits and count is how many lines it
  // holds.
  for (;; ++count) {
    char path[16];
    // The path stays 9 characters while count is below a million, well inside the 16-byte buffer.
    std::snprintf(path, sizeof(path), "/f/%06zu", count);
    const std::string line = Line(path);
    if (text.size() + line.size() > kMaxManifestSize) break;
    text += line;
  }
  EXPECT_EQ(DistributionManifest::Parse(text).Entries().size(), count);
}

}  // namespace
}  // namespace hv
