// One member at a time: header checks, the password rules, progress, CRC
// handling and every method on real archives.
#include "transfer/zip/decode_member.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "tests/zip/zip_test_support.h"
#include "transfer/zip/arc_exceptions.h"

namespace {

// Text followed by 3000 'r' bytes, the content of most members here.
const std::string kContent = "Quorvane: contenu du membre, répété. " + std::string(3000, 'r');

zt::MemberRecipe Encrypted(zt::MemberRecipe member, const std::string& password,
                           std::uint8_t check_byte) {
  // Bit 0 of the general-purpose flags marks the member as encrypted; it is set in both flags and
  // local_flags so the two headers agree.
  member.flags |= 1;
  member.local_flags |= 1;
  member.data = zt::ZipEncrypt(password, check_byte, member.data);
  return member;
}

std::uint8_t CrcHighByte(const zt::MemberRecipe& member) {
  // The CRC's top byte, for example 0x12 for a CRC of 0x12345678, is the check byte the decoder
  // expects when bit 3 is not set.
  return static_cast<std::uint8_t>(member.crc >> 24);
}

zt::MemberRecipe EncryptedMember(int method, const std::string& password) {
  // Method 8 gets deflated content; any other method gets the content stored as is.
  zt::MemberRecipe member =
      method == 8 ? zt::DeflatedMember("m.txt", kContent) : zt::StoredMember("m.txt", kContent);
  if (method == 1) {  // an empty shrunk member: the password check is all there is
    member = zt::StoredMember("m.txt", "");
    member.method = member.local_method = 1;
  }
  // Every member built here takes its check byte from its CRC.
  return Encrypted(member, password, CrcHighByte(member));
}

// The need-password handler hands out "wrong" until its call number
// right_at, where it gives the right password.
struct PasswordRow {
  const char* name;
  int method;
  std::string initial;
  int right_at;  // 0: handler not assigned
  // When true, the handler empties the password on every call, which the table expects to end in
  // EArcUserAbort.
  bool handler_empties = false;
  const char* outcome;  // "ok", "EArcZipInvalidPassword", "EArcUserAbort"
  // Counts handler calls, not checks: the check made with the initial password is not a call.
  int expected_calls;
};

void PrintTo(const PasswordRow& row, std::ostream* os) {
  *os << row.name;
}

class PasswordRetries : public testing::TestWithParam<PasswordRow> {};

TEST_P(PasswordRetries, CountsChecksByMethod) {
  const PasswordRow& row = GetParam();
  auto archive = zt::ArchiveFromBytes(zt::BuildZip({EncryptedMember(row.method, "right")}));
  archive->SetPassword(row.initial);
  int calls = 0;
  // The handler is assigned only when a row gives it work; with right_at 0 and handler_empties
  // false the archive has no handler at all.
  if (row.right_at > 0 || row.handler_empties) {
    archive->hooks.need_password = [&](std::string& password) {
      ++calls;
      // DeflatedRightAtThirdCheck: the initial wrong fails check 1, call 1 gives wrong for check
      // 2, call 2 gives right for check 3, and decoding ends ok after two calls.
      password = row.handler_empties ? "" : calls == row.right_at ? "right" : "wrong";
    };
  }
  hv::MemoryStream output;
  std::string outcome = "ok";
  try {
    DecodeMember(*archive, archive->ItemList()[0], &output);
  } catch (const EArcException& error) {
    // ClassName names the exception's class, so rows compare outcomes as strings.
    outcome = error.ClassName();
    EXPECT_EQ(output.Size(), 0) << "nothing is written before the password is accepted";
  }
  EXPECT_EQ(outcome, row.outcome);
  EXPECT_EQ(calls, row.expected_calls);
}

// Rows come in pairs, right at the last allowed call and then one call too late, so the number of
// checks each method allows shows in the counts.
INSTANTIATE_TEST_SUITE_P(
    DecodeMember, PasswordRetries,
    testing::Values(
        // Deflate: PasswordRetries (3) checks in all.
        PasswordRow{"DeflatedRightAtThirdCheck", 8, "wrong", 2, false, "ok", 2},
        PasswordRow{"DeflatedFailsAfterThreeChecks", 8, "wrong", 3, false, "EArcZipInvalidPassword",
                    2},
        // Stored: three more after the first.
        PasswordRow{"StoredRightAtFourthCheck", 0, "wrong", 3, false, "ok", 3},
        PasswordRow{"StoredFailsAfterFourChecks", 0, "wrong", 4, false, "EArcZipInvalidPassword",
                    3},
        // Legacy methods: three in all, and no prompt for an empty password.
        PasswordRow{"ShrunkRightAtThirdCheck", 1, "wrong", 2, false, "ok", 2},
        PasswordRow{"ShrunkFailsAfterThreeChecks", 1, "wrong", 3, false, "EArcZipInvalidPassword",
                    2},
        // An empty password prompts once first, and that prompt is a retry.
        PasswordRow{"EmptyPromptCountsAsRetry", 8, "", 2, false, "ok", 2},
        PasswordRow{"EmptyPromptThenTooLate", 8, "", 3, false, "EArcZipInvalidPassword", 2},
        PasswordRow{"EmptyWithoutHandler", 8, "", 0, false, "EArcZipInvalidPassword", 0},
        PasswordRow{"HandlerEmptiesStored", 0, "wrong", 0, true, "EArcUserAbort", 1},
        PasswordRow{"HandlerEmptiesDeflated", 8, "wrong", 0, true, "EArcUserAbort", 1},
        PasswordRow{"WrongWithoutHandler", 8, "wrong", 0, false, "EArcZipInvalidPassword", 0}),
    [](const testing::TestParamInfo<PasswordRow>& row) { return std::string(row.param.name); });

TEST(DecodeMember, BitThreeTakesTheCheckByteFromTheLocalTime) {
  zt::MemberRecipe member = zt::DeflatedMember("m.txt", kContent);
  // Bit 3 in the local flags: the member encrypted with 0xAB, the high byte of dos_time 0xAB12,
  // decodes, and the same member encrypted with its CRC's top byte is refused.
  member.local_flags = 8;
  member.dos_time = 0xAB12;
  const auto from_time = zt::ArchiveFromBytes(zt::BuildZip({Encrypted(member, "pw", 0xAB)}));
  from_time->SetPassword("pw");
  EXPECT_EQ(zt::DecodeToString(*from_time, from_time->ItemList()[0]), kContent);

  const auto from_crc =
      zt::ArchiveFromBytes(zt::BuildZip({Encrypted(member, "pw", CrcHighByte(member))}));
  from_crc->SetPassword("pw");
  EXPECT_THROW(zt::DecodeToString(*from_crc, from_crc->ItemList()[0]), EArcZipInvalidPassword);
}

struct VersionRow {
  const char* name;
  std::uint16_t version;
  std::uint16_t method;
  const char* outcome;
};

void PrintTo(const VersionRow& row, std::ostream* os) {
  *os << row.name;
}

class VersionAndMethod : public testing::TestWithParam<VersionRow> {};

TEST_P(VersionAndMethod, DecidesBeforeDecoding) {
  const VersionRow& row = GetParam();
  zt::MemberRecipe member = zt::DeflatedMember("m.txt", kContent);
  // Only the header fields change and the data stays valid deflate, so any failure comes from the
  // checks made before decoding.
  member.version_needed = row.version;
  member.method = member.local_method = row.method;
  auto archive = zt::ArchiveFromBytes(zt::BuildZip({member}));
  std::string outcome = "ok";
  try {
    EXPECT_EQ(zt::DecodeToString(*archive, archive->ItemList()[0]), kContent);
  } catch (const EArcException& error) {
    // The class and the message are compared together, so each row fixes the exact text as well as
    // the class.
    outcome = error.ClassName() + std::string(": ") + error.what();
  }
  EXPECT_EQ(outcome, row.outcome);
}

// HostByteIgnored puts 0x15, which is 21, in the low byte of 0x0B15, so only the low byte counts;
// VersionBeforeMethod pairs version 46 with refused method 12 and expects the version error, so
// the version is tested first.
INSTANTIATE_TEST_SUITE_P(
    DecodeMember, VersionAndMethod,
    testing::Values(
        VersionRow{"Version21Decodes", 21, 8, "ok"}, VersionRow{"HostByteIgnored", 0x0B15, 8, "ok"},
        VersionRow{"Version22Refused", 22, 8,
                   "EArcZipVersion: Cannot extract file - newer version required"},
        VersionRow{"VersionBeforeMethod", 46, 12,
                   "EArcZipVersion: Cannot extract file - newer version required"},
        VersionRow{"Bzip2Refused", 20, 12,
                   "EArcZipInvalidMethod: Cannot extract file - unsupported compression method"},
        VersionRow{"Method7Refused", 20, 7,
                   "EArcZipInvalidMethod: Cannot extract file - unsupported compression method"}),
    [](const testing::TestParamInfo<VersionRow>& row) { return std::string(row.param.name); });

TEST(DecodeMember, CrcMismatchGoesToTheHookWithTheContentKept) {
  zt::MemberRecipe member = zt::StoredMember("m.txt", kContent);
  // Flipping the lowest CRC bit makes the stored content fail its check while the data stays
  // unchanged.
  member.crc ^= 1;
  auto archive = zt::ArchiveFromBytes(zt::BuildZip({member}));
  EXPECT_THROW(zt::DecodeToString(*archive, archive->ItemList()[0]), EArcZipBadCRC);

  std::vector<int> reported;
  // With a failure hook assigned, the mismatch is reported there and decoding returns the content
  // instead of throwing.
  archive->hooks.process_item_failure = [&](TArcZipItem&, TArcProcessType type,
                                            TArcErrorClass error_class, int code) {
    reported = {type, error_class, code};
  };
  EXPECT_EQ(zt::DecodeToString(*archive, archive->ItemList()[0]), kContent);
  EXPECT_EQ(reported, (std::vector<int>{ptExtract, ecArchive, 23}));
}

struct StoredProgressRow {
  const char* name;
  std::size_t size;
  std::vector<int> reports;
};

void PrintTo(const StoredProgressRow& row, std::ostream* os) {
  *os << row.name;
}

std::vector<int> EveryPercent() {
  std::vector<int> all;
  // 1 to 100 inclusive, one entry per percent.
  for (int p = 1; p <= 100; ++p) all.push_back(p);
  return all;
}

class StoredProgress : public testing::TestWithParam<StoredProgressRow> {};

TEST_P(StoredProgress, RoundsHalvesToEvenAndReportsChangesOnly) {
  const StoredProgressRow& row = GetParam();
  const std::string content(row.size, 's');
  auto archive = zt::ArchiveFromBytes(zt::BuildZip({zt::StoredMember("s.bin", content)}));
  std::vector<int> reports;
  archive->hooks.item_progress = [&](TArcZipItem&, std::uint8_t percent, bool&) {
    reports.push_back(percent);
  };
  EXPECT_EQ(zt::DecodeToString(*archive, archive->ItemList()[0]), content);
  EXPECT_EQ(reports, row.reports);
}

// 8192 bytes reach 12.5, 37.5, 62.5 and 87.5 per cent at four reports, expected as 12, 38, 62 and
// 88, each half going to its even neighbour; an empty member still reports 100 once; 102400 bytes
// report each percent once, with repeats dropped.
INSTANTIATE_TEST_SUITE_P(
    DecodeMember, StoredProgress,
    testing::Values(StoredProgressRow{"EmptyReports100Once", 0, {100}},
                    StoredProgressRow{"ThreeBlocks", 3000, {34, 68, 100}},
                    StoredProgressRow{"HalvesToEven", 8192, {12, 25, 38, 50, 62, 75, 88, 100}},
                    StoredProgressRow{"EachPercentOnce", 102400, EveryPercent()}),
    [](const testing::TestParamInfo<StoredProgressRow>& row) {
      return std::string(row.param.name);
    });

TEST(DecodeMember, StoredAbortFailsAfterTheFinal100) {
  auto archive =
      zt::ArchiveFromBytes(zt::BuildZip({zt::StoredMember("s.bin", std::string(5000, 'a'))}));
  std::vector<int> reports;
  archive->hooks.item_progress = [&](TArcZipItem&, std::uint8_t percent, bool& abort) {
    reports.push_back(percent);
    // Abort is asked at the first report, yet the expected reports are 20 then 100, so the copy
    // finishes before the abort fails the call.
    abort = true;
  };
  EXPECT_THROW(zt::DecodeToString(*archive, archive->ItemList()[0]), EArcUserAbort);
  EXPECT_EQ(reports, (std::vector<int>{20, 100}));
}

TEST(DecodeMember, LocalHeaderAndOutputChecks) {
  const std::string bytes = zt::BuildZip({zt::StoredMember("m.txt", kContent)});
  auto archive = zt::ArchiveFromBytes(bytes);
  // A null output stream must be refused with EArcBadStream.
  EXPECT_THROW(DecodeMember(*archive, archive->ItemList()[0], nullptr), EArcBadStream);
  std::string broken = bytes;
  broken[2] = 'X';  // "PK\x03\x04" no longer
  auto damaged = zt::ArchiveFromBytes(broken);
  EXPECT_THROW(zt::DecodeToString(*damaged, damaged->ItemList()[0]), EArcZipInvalid);
}

TEST(DecodeMember, TruncatedDeflateDataNamesTheMissingData) {
  zt::MemberRecipe member = zt::DeflatedMember("m.txt", kContent);
  // Halving the deflated data cuts the stream short, so the inflater runs out of input.
  member.data.resize(member.data.size() / 2);
  auto archive = zt::ArchiveFromBytes(zt::BuildZip({member}));
  try {
    zt::DecodeToString(*archive, archive->ItemList()[0]);
    FAIL() << "no failure";
  } catch (const EArcInflateError& error) {
    EXPECT_NE(std::string(error.what()).find("no more compressed data in stream"),
              std::string::npos);
  }
}

// The decoders stop at the declared compressed size: whatever lies after it
// (here the rest of the member's own data) is never decoded as the member's.
TEST(DecodeMember, DataRunningPastItsDeclaredSizeIsNotRead) {
  const std::string content(100000, 'z');
  zt::MemberRecipe deflated = zt::DeflatedMember("d.txt", content);
  // Only the declared size shrinks and the data stays whole after it, so reading past that size
  // would decode the member fully.
  deflated.compressed_size = static_cast<std::int64_t>(deflated.data.size()) / 2;
  auto inflated = zt::ArchiveFromBytes(zt::BuildZip({deflated}));
  EXPECT_THROW(zt::DecodeToString(*inflated, inflated->ItemList()[0]), EArcInflateError);

  zt::MemberRecipe stored = zt::StoredMember("s.txt", content);
  // 1000 of 100000 stored bytes, so the CRC of what is read cannot match.
  stored.compressed_size = 1000;
  // Declared empty, with bytes after its header that match its CRC.
  zt::MemberRecipe empty = zt::StoredMember("e.txt", "bytes that are not the member's");
  empty.compressed_size = 0;
  for (const zt::MemberRecipe& member : {stored, empty}) {
    auto archive = zt::ArchiveFromBytes(zt::BuildZip({member}));
    EXPECT_THROW(zt::DecodeToString(*archive, archive->ItemList()[0]), EArcZipBadCRC)
        << member.name;
    archive->hooks.process_item_failure = [](TArcZipItem&, TArcProcessType, TArcErrorClass, int) {};
    // With a failure hook that does nothing, the output is exactly the declared size: 1000 bytes
    // for stored and none for empty.
    EXPECT_EQ(zt::DecodeToString(*archive, archive->ItemList()[0]).size(),
              static_cast<std::size_t>(member.compressed_size))
        << member.name;
  }
}

// 7-Zip's deflate64 data, relabelled as plain deflate in both headers.
TEST(DecodeMember, Deflate64DataLabelledDeflateFails) {
  // The fixture first decodes as it is, which shows that its data is sound.
  std::string bytes = zt::ReadFileBytes(zt::MadePath("deflate64.zip"));
  auto good = zt::ArchiveFromBytes(bytes);
  EXPECT_EQ(zt::DecodeToString(*good, good->ItemList()[0]),
            zt::ReadFileBytes(zt::ExpectedPath("deflate64", "far.bin")));
  // Offset of the member's local header; its method field starts 8 bytes in.
  const std::uint32_t local = good->ItemList()[0].Header().relative_offset;
  for (std::size_t at = 0; at + 4 <= bytes.size(); ++at) {
    // Each central directory entry, found by its signature, gets 8 in the low byte of its method
    // field at offset 10.
    if (bytes.compare(at, 4, std::string("PK\x01\x02", 4)) == 0) bytes[at + 10] = 8;
  }
  bytes[local + 8] = 8;
  auto relabelled = zt::ArchiveFromBytes(bytes);
  try {
    zt::DecodeToString(*relabelled, relabelled->ItemList()[0]);
    FAIL() << "no failure";
  } catch (const EArcInflateError& error) {
    // The exact message is compared, internal cause included.
    EXPECT_STREQ(error.what(),
                 "Inflate error, possibly a corrupted compressed stream. (Internal cause: count of "
                 "distance codes in "
                 "dynamic block is greater than 30 [InflateDynamicBlock])");
  }
}

// Every member of the real archives with the legacy methods and deflate64
// decodes to its recorded CRC-32 (a mismatch would throw: no hook here).
class RealArchive : public testing::TestWithParam<const char*> {};

TEST_P(RealArchive, EveryMemberMatchesItsCrc) {
  const std::string path = zt::FixturePath(GetParam());
  // A missing fixture fails here with its path, not as a decode error.
  ASSERT_TRUE(std::filesystem::is_regular_file(path)) << "missing fixture " << path;
  auto archive = zt::ArchiveFromBytes(zt::ReadFileBytes(path));
  ASSERT_GT(archive->ItemList().Count(), 0u);
  for (std::size_t i = 0; i < archive->ItemList().Count(); ++i) {
    TArcZipItem& item = archive->ItemList()[i];
    hv::MemoryStream output;
    EXPECT_NO_THROW(DecodeMember(*archive, item, &output)) << item.FileName();
    // The output must be the header's uncompressed size; the CRC is checked inside DecodeMember,
    // which throws when no failure hook is set.
    EXPECT_EQ(output.Size(), item.Header().uncompressed_size) << item.FileName();
  }
}

INSTANTIATE_TEST_SUITE_P(DecodeMember, RealArchive,
                         testing::Values("commons-compress__SHRUNK.ZIP",
                                         "sharpcompress__Zip.reduce1.zip",
                                         "sharpcompress__Zip.reduce2.zip",
                                         "sharpcompress__Zip.reduce3.zip",
                                         "sharpcompress__Zip.reduce4.zip",
                                         "commons-compress__imploding-4Kdict-2trees.zip",
                                         "commons-compress__imploding-8Kdict-3trees.zip",
                                         "libarchive__test_compat_zip_implode.zip",
                                         "commons-compress__moby-imploded.zip",
                                         "commons-compress__lorem-ipsum-deflate64.zip",
                                         "libarchive__test_read_format_zip_deflate64.zip"));

}  // namespace
