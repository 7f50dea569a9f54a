// How a member takes its destination's place: a member that fails leaves the
// file that was there as it was and no temporary file behind; one that
// succeeds replaces what was there, as the extractor always did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/file_operations.h"
#include "platform/file_system.h"
#include "tests/support/scratch_folder.h"
#include "tests/zip/unzipper_test_support.h"
#include "tests/zip/zip_test_support.h"
#include "transfer/zip/arc_unzipper.h"

namespace {

using zt::Failure;

// kOld is longer than kNew (a longer prefix plus 5000 padding bytes against 4000), so a member
// written over the old file without truncating it would leave a tail of old bytes and fail the
// content checks.
const std::string kOld = "ancien contenu, à garder tel quel " + std::string(5000, 'a');
const std::string kNew = "nouveau contenu " + std::string(4000, 'n');

// Sets bit 0 in both the directory and local flags and replaces data with its encrypted form,
// which is 12 header bytes longer; compressed_size stays -1, so BuildZip writes the new length.
// The check byte is the top byte of the plain content's CRC, which is kept, so the right password
// would decode and verify.
zt::MemberRecipe Encrypted(zt::MemberRecipe member, const std::string& password) {
  member.flags |= 1;
  member.local_flags |= 1;
  member.data = zt::ZipEncrypt(password, static_cast<std::uint8_t>(member.crc >> 24), member.data);
  return member;
}

// What one ExtractOver run left behind: the failures in the order they were reported, the files in
// the destination's folder, and the destination's bytes afterwards.
struct Outcome {
  std::vector<Failure> failures;
  std::vector<std::string> files;  // in the destination's folder, sorted
  std::string content;             // of the destination
};

// Extracts archive_bytes into a folder that already holds dest.txt (content
// kOld, read-only when asked), with the handlers that set_up connects.
Outcome ExtractOver(const std::string& archive_bytes,
                    const std::function<void(TArcUnZipper&)>& set_up, bool read_only = false) {
  hv::testing::ScratchFolder scratch("hvplace");
  zt::WriteFileBytes(scratch.File("archive.zip"), archive_bytes);
  // base is a separate folder from archive.zip, so listing base shows only dest.txt and whatever
  // the extraction left there.
  const std::string base = scratch.File("base");
  hv::CreateFolder(base);
  const std::string destination = base + hv::PathDelimiter() + "dest.txt";
  zt::WriteFileBytes(destination, kOld);
  if (read_only) {
    // 0x01 is the read-only bit, the same value the attribute tests map to ReadOnly.
    EXPECT_TRUE(hv::SetFileDosAttributes(destination, 0x01));
  }

  Outcome outcome;
  TArcUnZipper unzipper;
  // With no extract options a member named dest.txt lands directly at base/dest.txt, the file
  // prepared above.
  unzipper.SetExtractOptions(0);
  unzipper.OnProcessItemFailure = [&outcome](TArcUnZipper&, TArcZipItem& item, TArcProcessType,
                                             TArcErrorClass error_class, int code) {
    outcome.failures.push_back({item.FileName(), error_class, code});
  };
  // set_up runs after the failure handler is connected and before the archive is opened. A row can
  // therefore add a password or more handlers for the whole run, and could also replace the
  // failure recorder.
  set_up(unzipper);
  unzipper.SetFileName(scratch.File("archive.zip"));
  unzipper.SetBaseDirectory(base);
  unzipper.ExtractByMask("*.*");
  unzipper.ReleaseArchive();
  // The folder is listed only after extraction and release, so any temporary file still present at
  // that point counts as left behind.
  outcome.files = hv::OrdinaryFileNames(base);
  // Sorted, so comparisons with the expected lists do not depend on the order the directory is
  // read in.
  std::sort(outcome.files.begin(), outcome.files.end());
  outcome.content = zt::ReadFileBytes(destination);
  return outcome;
}

// why names the test case and is what PrintTo prints. member builds the recipe when the test runs.
// failures is the exact list expected, including its order.
struct FailingRow {
  const char* why;
  std::function<zt::MemberRecipe()> member;
  std::function<void(TArcUnZipper&)> set_up;
  std::vector<Failure> failures;
};

void PrintTo(const FailingRow& row, std::ostream* os) {
  *os << row.why;
}

class FailingMember : public testing::TestWithParam<FailingRow> {};

TEST_P(FailingMember, LeavesTheDestinationAsItWasAndNoTemporaryFile) {
  const FailingRow& row = GetParam();
  // The single member is named dest.txt, so it always targets the file that already exists.
  const Outcome outcome = ExtractOver(zt::BuildZip({row.member()}), row.set_up);
  EXPECT_EQ(outcome.failures, row.failures);
  EXPECT_EQ(outcome.content, kOld) << "the destination is byte for byte what it was";
  EXPECT_EQ(outcome.files, std::vector<std::string>{"dest.txt"}) << "no temporary file stays";
}

void NoHandlers(TArcUnZipper&) {}

INSTANTIATE_TEST_SUITE_P(
    Placement, FailingMember,
    testing::Values(FailingRow{"TruncatedDeflateData",
                               [] {
                                 zt::MemberRecipe member = zt::DeflatedMember("dest.txt", kNew);
                                 // Halving the deflate bytes ends the stream before its last
                                 // block. The row expects this to be reported as ecOther with code
                                 // 0.
                                 member.data.resize(member.data.size() / 2);
                                 return member;
                               },
                               NoHandlers,
                               {{"dest.txt", ecOther, 0}}},
                    FailingRow{
                        "WrongPassword",
                        [] { return Encrypted(zt::DeflatedMember("dest.txt", kNew), "secret"); },
                        [](TArcUnZipper& unzipper) { unzipper.SetPassword("wrong"); },
                        {{"dest.txt", ecArchive, 4}}},
                    FailingRow{"UnsupportedMethod",
                               [] {
                                 zt::MemberRecipe member = zt::StoredMember("dest.txt", kNew);
                                 // The unsupported method number goes into both the directory and
                                 // the local header, so the extractor sees it whichever header it
                                 // reads. The row expects ecArchive with code 2.
                                 member.method = member.local_method = 12;
                                 return member;
                               },
                               NoHandlers,
                               {{"dest.txt", ecArchive, 2}}},
                    FailingRow{"AbortInTheMembersProgress",
                               [] { return zt::StoredMember("dest.txt", kNew); },
                               [](TArcUnZipper& unzipper) {
                                 // Abort is raised once progress reaches 50, so the member stops
                                 // partway through its data rather than before it begins. The row
                                 // expects ecArchive with code 9.
                                 unzipper.OnArchiveItemProgress =
                                     [](TArcUnZipper&, TArcZipItem&, std::uint8_t progress,
                                        bool& abort) { abort = progress >= 50; };
                               },
                               {{"dest.txt", ecArchive, 9}}},
                    FailingRow{"ProgressHandlerThrows",
                               [] { return zt::DeflatedMember("dest.txt", kNew); },
                               [](TArcUnZipper& unzipper) {
                                 unzipper.OnArchiveItemProgress = [](TArcUnZipper&, TArcZipItem&,
                                                                     std::uint8_t, bool&) {
                                   // The row expects a member failure of class ecOther with code
                                   // 0. An exception escaping ExtractByMask would fail the test
                                   // instead, so the extractor must turn it into a failure report.
                                   throw std::runtime_error("handler failure");
                                 };
                               },
                               {{"dest.txt", ecOther, 0}}},
                    FailingRow{"OverwriteDeclined",
                               [] { return zt::StoredMember("dest.txt", kNew); },
                               [](TArcUnZipper& unzipper) {
                                 unzipper.OnConfirmOverwrite = [](std::string&, bool& confirm) {
                                   // Declining the overwrite produces no failure report at all
                                   // (the expected list is empty), yet the old file must still be
                                   // kept.
                                   confirm = false;
                                 };
                               },
                               {}}),
    [](const testing::TestParamInfo<FailingRow>& row) { return std::string(row.param.why); });

TEST(Placement, ASucceedingMemberReplacesTheWholeFile) {
  // Covers both the stored and the deflated decoding paths; each run starts from a fresh folder
  // that holds kOld.
  for (const auto& member :
       {zt::StoredMember("dest.txt", kNew), zt::DeflatedMember("dest.txt", kNew)}) {
    const Outcome outcome = ExtractOver(zt::BuildZip({member}), NoHandlers);
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(outcome.content, kNew) << "nothing of the longer old content remains";
    EXPECT_EQ(outcome.files, std::vector<std::string>{"dest.txt"});
  }
}

TEST(Placement, ACrcMismatchIsStillPlacedOverTheOldFile) {
  zt::MemberRecipe member = zt::DeflatedMember("dest.txt", kNew);
  // Flipping bit 8 of the recorded CRC leaves the data fully decodable, but the check after
  // decoding fails.
  member.crc ^= 0x100;
  const Outcome outcome = ExtractOver(zt::BuildZip({member}), NoHandlers);
  EXPECT_EQ(outcome.failures, (std::vector<Failure>{{"dest.txt", ecArchive, 23}}));
  // Even with the ecArchive 23 report, the decoded bytes replace the old file, unlike the failures
  // in the parameterized suite.
  EXPECT_EQ(outcome.content, kNew);
  EXPECT_EQ(outcome.files, std::vector<std::string>{"dest.txt"});
}

// A read-only destination was handled by a copy onto it, which succeeds
// exactly when the file can be opened for writing (on Windows never; on POSIX
// systems for the superuser). The rename keeps that outcome.
TEST(Placement, AReadOnlyDestinationIsReplacedOnlyWhereItsFileCouldBeWritten) {
  // Probes whether this platform and user can open a read-only file for writing. The expected
  // outcome of the real run branches on the answer.
  hv::testing::ScratchFolder probe_folder("hvprobe");
  const std::string probe = probe_folder.File("probe.txt");
  zt::WriteFileBytes(probe, kOld);
  EXPECT_TRUE(hv::SetFileDosAttributes(probe, 0x01));
  std::FILE* opened = std::fopen(probe.c_str(), "r+b");
  const bool writable = opened != nullptr;
  // The probe file is only tested for opening, never written, and is closed at once.
  if (opened != nullptr) std::fclose(opened);

  const Outcome outcome = ExtractOver(zt::BuildZip({zt::StoredMember("dest.txt", kNew)}),
                                      NoHandlers, /*read_only=*/true);
  EXPECT_EQ(outcome.files, std::vector<std::string>{"dest.txt"}) << "no temporary file stays";
  if (writable) {
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(outcome.content, kNew);
  } else {
    // Where the file cannot be written, the member fails with ecArchive code 0 and kOld stays
    // intact.
    EXPECT_EQ(outcome.failures, (std::vector<Failure>{{"dest.txt", ecArchive, 0}}))
        << "\"Error Moving File\"";
    EXPECT_EQ(outcome.content, kOld);
  }
}

// Temporary files are made beside the destination: a member named like one
// of them, and files already named like them, are left alone.
TEST(Placement, NamesLikeTemporaryFilesAreOrdinaryMembers) {
  std::vector<zt::MemberRecipe> members;
  for (const char* name : {"VMS0001.tmp", "VMS1.TMP", "dest.txt"})
    members.push_back(zt::StoredMember(name, std::string(name) + " contenu"));
  const Outcome outcome = ExtractOver(zt::BuildZip(members), NoHandlers);
  EXPECT_TRUE(outcome.failures.empty());
  // All three members are extracted as ordinary files and nothing else appears; dest.txt holds its
  // member's content rather than kOld.
  EXPECT_EQ(outcome.files, (std::vector<std::string>{"VMS0001.tmp", "VMS1.TMP", "dest.txt"}));
  EXPECT_EQ(outcome.content, "dest.txt contenu");
}

}  // namespace
