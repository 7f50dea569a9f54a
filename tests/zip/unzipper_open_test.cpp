// Opening, the base directory, closing, the log, the meters and the mask.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/file_system.h"
#include "tests/zip/unzipper_test_support.h"
#include "tests/zip/zip_test_support.h"
#include "transfer/zip/arc_exceptions.h"
#include "transfer/zip/arc_unzipper.h"
#include "transfer/zip/mask_match.h"

namespace {

namespace fs = std::filesystem;

// Opens path and turns the outcome into one string, the exception's class name and message or
// "opened", so rows can compare the exact wording.
std::string OpenFailure(TArcUnZipper& unzipper, const std::string& path) {
  try {
    unzipper.SetFileName(path);
  } catch (const hv::Exception& error) {
    return error.ClassName() + std::string(": ") + error.what();
  }
  return "opened";
}

// One file to open: its name, its bytes, the expected OpenFailure string, and whether the unzipper
// still holds an archive object after the attempt.
struct OpenRow {
  const char* name;
  const char* file_name;
  std::string content;  // written to file_name unless "-"
  const char* outcome;
  bool archive_held;
};

void PrintTo(const OpenRow& row, std::ostream* os) {
  *os << row.name;
}

class Opening : public testing::TestWithParam<OpenRow> {};

// Checks per row the outcome text, whether Archive() is set, and that OnLoad fired exactly once
// when an archive is held and never otherwise.
TEST_P(Opening, FailsAsTheCallerSeesIt) {
  const OpenRow& row = GetParam();
  hv::testing::ScratchFolder scratch;
  if (row.content != "-") zt::WriteFileBytes(scratch.File(row.file_name), row.content);
  TArcUnZipper unzipper;
  int loads = 0;
  unzipper.OnLoad = [&loads](TArcUnZipper&) { ++loads; };
  EXPECT_EQ(OpenFailure(unzipper, scratch.File(row.file_name)), row.outcome);
  EXPECT_EQ(unzipper.Archive() != nullptr, row.archive_held);
  EXPECT_EQ(loads, row.archive_held ? 1 : 0) << "OnLoad fires after every directory reading";
}

// Two stored members with the second central header damaged; rfind finds the last central
// signature, which with these one-byte contents is the second entry's.
std::string DamagedDirectory() {
  std::string bytes =
      zt::BuildZip({zt::StoredMember("one.txt", "1"), zt::StoredMember("two.txt", "2")});
  const std::size_t second = bytes.rfind(std::string("PK\x01\x02", 4));
  bytes[second + 3] = 3;  // the second entry's signature broken
  return bytes;
}

std::string TwoMembers() {
  return zt::BuildZip({zt::StoredMember("one.txt", "1"), zt::StoredMember("two.txt", "2")});
}

// One end-record field (offset from the record's start, width in bytes) set
// to value, in an archive without comment.
std::string WithEndRecordField(std::string bytes, std::size_t field, std::size_t width,
                               std::uint32_t value) {
  // Without a comment the end record is the file's last 22 bytes; fields are little-endian, so the
  // loop writes value's low byte first.
  const std::size_t record = bytes.size() - 22;
  for (std::size_t i = 0; i < width; ++i)
    bytes[record + field + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// Sets the directory offset, field 16, to the end record's own start, where no central header
// begins.
std::string DirectoryAtTheEndRecord() {
  const std::string bytes = TwoMembers();
  return WithEndRecordField(bytes, 16, 4, static_cast<std::uint32_t>(bytes.size() - 22));
}

// Two entries with the same size and data; the second's local_offset of 0 points it at the first
// entry's local header.
std::string TwoEntriesOneLocalHeader() {
  zt::MemberRecipe copy = zt::StoredMember("copy.txt", std::string(1000, 'c'));
  zt::MemberRecipe again = copy;
  again.name = "again.txt";
  again.local_offset = 0;
  return zt::BuildZip({copy, again});
}

// The first member's declared data reaches over the second's local header.
std::string DataOverTheNextHeader() {
  // Declaring 20 compressed bytes for a one-byte member makes its data run into second.txt's local
  // header.
  zt::MemberRecipe first = zt::StoredMember("first.txt", "1");
  first.compressed_size = 20;
  return zt::BuildZip({first, zt::StoredMember("second.txt", "2")});
}

// Fields 8, 10, 12 and 16 of the end record hold the entries on this disk, the total entries, the
// directory size and the directory offset; their all-ones values are refused. A total of 3 for two
// entries fails while a total of 1 opens. The extension and stub matter: a zip named .dat or an
// .exe without MZ is unhandled, while .jar opens.
INSTANTIATE_TEST_SUITE_P(
    Unzipper, Opening,
    testing::Values(
        OpenRow{"Missing", "absent.zip", "-", "EArcFileNotFound: File not found", false},
        OpenRow{"EmptyFile", "empty.zip", "", "EArcBadStream: Invalid Stream", false},
        OpenRow{"HtmlSavedAsZip", "page.zip", "<html><body>404 Not Found</body></html>\n",
                "EArcUnhandledType: Unhandled Archive Type", false},
        OpenRow{"ZipWithUnknownExtension", "archive.dat",
                zt::BuildZip({zt::StoredMember("a.txt", "a")}),
                "EArcUnhandledType: Unhandled Archive Type", false},
        OpenRow{"ExeWithoutMz", "setup.exe", zt::BuildZip({zt::StoredMember("a.txt", "a")}),
                "EArcUnhandledType: Unhandled Archive Type", false},
        OpenRow{"TruncatedEndRecord", "cut.zip",
                zt::BuildZip({zt::StoredMember("a.txt", "a")}).substr(0, 60),
                "EArcUnhandledType: Unhandled Archive Type", false},
        OpenRow{"DamagedDirectoryStaysOpen", "damaged.zip", DamagedDirectory(),
                "EArcZipInvalid: Invalid file - not a PKZip file", true},
        OpenRow{"JarIsAZip", "lib.jar", zt::BuildZip({zt::StoredMember("a.txt", "a")}), "opened",
                true},
        OpenRow{"EmptyArchive", "nothing.zip", zt::BuildZip({}), "opened", true},
        // End records that do not lead to their directory read as empty
        // archives otherwise, and extracting them "succeeds" with nothing.
        OpenRow{"DirectoryAfterTheEndRecord", "after.zip",
                WithEndRecordField(TwoMembers(), 16, 4, 0x1000),
                "EArcZipInvalid: Invalid file - not a PKZip file", true},
        OpenRow{"DirectoryAtTheEndRecord", "at.zip", DirectoryAtTheEndRecord(),
                "EArcZipInvalid: Invalid file - not a PKZip file", true},
        OpenRow{"Zip64EntryCount", "count64.zip", WithEndRecordField(TwoMembers(), 10, 2, 0xFFFF),
                "EArcZipInvalid: Invalid file - not a PKZip file", true},
        OpenRow{"Zip64EntriesOnDisk", "disk64.zip", WithEndRecordField(TwoMembers(), 8, 2, 0xFFFF),
                "EArcZipInvalid: Invalid file - not a PKZip file", true},
        OpenRow{"Zip64DirectorySize", "size64.zip",
                WithEndRecordField(TwoMembers(), 12, 4, 0xFFFFFFFF),
                "EArcZipInvalid: Invalid file - not a PKZip file", true},
        OpenRow{"Zip64DirectoryOffset", "offset64.zip",
                WithEndRecordField(TwoMembers(), 16, 4, 0xFFFFFFFF),
                "EArcZipInvalid: Invalid file - not a PKZip file", true},
        OpenRow{"FewerEntriesThanItsTotal", "fewer.zip", WithEndRecordField(TwoMembers(), 10, 2, 3),
                "EArcZipInvalid: Invalid file - not a PKZip file", true},
        OpenRow{"MoreEntriesThanItsTotal", "more.zip", WithEndRecordField(TwoMembers(), 10, 2, 1),
                "opened", true},
        // Members that share bytes would write the same data again and again.
        OpenRow{"TwoEntriesOneLocalHeader", "twice.zip", TwoEntriesOneLocalHeader(),
                "EArcZipInvalid: Invalid file - not a PKZip file", true},
        OpenRow{"DataOverTheNextHeader", "nested.zip", DataOverTheNextHeader(),
                "EArcZipInvalid: Invalid file - not a PKZip file", true}),
    [](const testing::TestParamInfo<OpenRow>& row) { return std::string(row.param.name); });

// A damaged directory throws, but keeps the archive object, idle, with the one entry read before
// the broken signature and the file name set.
TEST(Unzipper, DamagedDirectoryKeepsTheMembersReadBefore) {
  hv::testing::ScratchFolder scratch;
  zt::WriteFileBytes(scratch.File("damaged.zip"), DamagedDirectory());
  TArcUnZipper unzipper;
  EXPECT_THROW(unzipper.SetFileName(scratch.File("damaged.zip")), EArcZipInvalid);
  ASSERT_NE(unzipper.Archive(), nullptr);
  EXPECT_EQ(unzipper.Archive()->ItemList().Count(), 1u);
  EXPECT_EQ(unzipper.Archive()->Status(), asIdle);
  EXPECT_EQ(unzipper.FileName(), scratch.File("damaged.zip"));
}

// A relative name is refused even when it resolves in the current folder; the current folder is
// restored before any expectation, so later tests and the scratch folder's removal run with it
// unchanged.
TEST(Unzipper, BareFileNameNeedsAFullPath) {
  hv::testing::ScratchFolder scratch;
  zt::WriteFileBytes(scratch.File("helvin26.zip"), zt::BuildZip({zt::StoredMember("a.txt", "a")}));
  const fs::path previous = fs::current_path();
  fs::current_path(scratch.Path());
  TArcUnZipper unzipper;
  const std::string outcome = OpenFailure(unzipper, "helvin26.zip");
  fs::current_path(previous);
  EXPECT_EQ(outcome, "EArcException: Full Path Required");
  EXPECT_EQ(unzipper.Archive(), nullptr);
}

// An archive with no members fires no archive progress at all during extraction, not even a
// closing 100.
TEST(Unzipper, EmptyArchiveReportsNoProgressWhenExtracted) {
  hv::testing::ScratchFolder scratch;
  zt::WriteFileBytes(scratch.File("nothing.zip"), zt::BuildZip({}));
  const zt::ExtractRun run = zt::Extract(scratch.File("nothing.zip"), scratch.Path());
  EXPECT_TRUE(run.archive_progress.empty());
}

// The stub in front of the archive is reported, with its size of 512 bytes.
TEST(Unzipper, ExecutablePrefixIsRecognised) {
  TArcUnZipper unzipper;
  unzipper.SetFileName(zt::MadePath("mz_prefix.exe"));
  EXPECT_TRUE(unzipper.Archive()->IsExecutable());
  EXPECT_EQ(unzipper.Archive()->StubSize(), 512);
}

// Info-ZIP unzip is the oracle: every archive it reads, whatever its comment
// length around the backward search's window starts, opens here too.
TEST(Unzipper, EndRecordSearchFindsWhatUnzipFinds) {
  // Each verdict line holds an archive name and unzip's exit code; the loop ends at the first line
  // that does not parse.
  std::istringstream verdicts(zt::ReadFileBytes(zt::MadePath("comments/unzip_verdicts.tsv")));
  std::string archive;
  int unzip_rc = 0;
  int archives = 0;
  while (verdicts >> archive >> unzip_rc) {
    ++archives;
    // Characters 7 to 11 of each name hold the comment length in digits, used to check the comment
    // read back from the footer.
    const std::size_t comment_length = std::stoul(archive.substr(7, 5));
    TArcUnZipper unzipper;
    const std::string outcome = OpenFailure(unzipper, zt::MadePath("comments/" + archive));
    // Opening here must succeed exactly when unzip exited with 0, in both directions.
    EXPECT_EQ(outcome == "opened", unzip_rc == 0) << archive << ": " << outcome;
    if (outcome != "opened") continue;
    EXPECT_EQ(unzipper.Archive()->ItemList().Count(), 1u) << archive;
    EXPECT_EQ(unzipper.Archive()->Footer().zip_file_comment.size(), comment_length) << archive;
  }
  // Keeps an empty or misread verdict file from passing with no checks at all.
  EXPECT_GT(archives, 300) << "the fixture lists the archives around every window start";
}

TEST(Unzipper, ArchiveCommentOf1000BytesIsKept) {
  TArcUnZipper unzipper;
  unzipper.SetFileName(zt::MadePath("comment1000.zip"));
  EXPECT_EQ(unzipper.Archive()->Footer().zip_file_comment, std::string(1000, 'C'));
}

// One trailing separator is dropped but a root keeps its own; a missing folder or a wildcard name
// throws EArcNoSuchDirectory and leaves the previous base unchanged.
TEST(Unzipper, BaseDirectoryIsNormalisedAndChecked) {
  hv::testing::ScratchFolder scratch;
  TArcUnZipper unzipper;
  unzipper.SetFileName(zt::MadePath("readonly.zip"));
  const char delimiter = hv::PathDelimiter();
  unzipper.SetBaseDirectory(scratch.Path() + delimiter);
  EXPECT_EQ(unzipper.BaseDirectory(), scratch.Path()) << "one trailing separator goes";
  const std::string root = delimiter == '\\' ? "C:\\" : "/";
  unzipper.SetBaseDirectory(root);
  EXPECT_EQ(unzipper.BaseDirectory(), root) << "a root keeps its separator";
  EXPECT_THROW(unzipper.SetBaseDirectory(scratch.File("absent")), EArcNoSuchDirectory);
  EXPECT_THROW(unzipper.SetBaseDirectory(scratch.Path() + delimiter + "*"), EArcNoSuchDirectory);
  EXPECT_EQ(unzipper.BaseDirectory(), root) << "a refused folder changes nothing";

  // With no archive open, SetBaseDirectory accepts a missing folder; the check runs when
  // SetFileName opens the archive.
  TArcUnZipper closed;
  closed.SetBaseDirectory(scratch.File("absent"));
  EXPECT_THROW(closed.SetFileName(zt::MadePath("readonly.zip")), EArcNoSuchDirectory)
      << "checked when the archive is opened";
}

// ExtractByMask without an open archive throws EArcNoArchive.
TEST(Unzipper, ExtractNeedsAnOpenArchive) {
  TArcUnZipper unzipper;
  EXPECT_THROW(unzipper.ExtractByMask("*.*"), EArcNoArchive);
  unzipper.ReleaseArchive();  // nothing open: nothing happens
}

// Aborting from archive progress while the directory is read throws EArcUserAbort but keeps the
// archive object, now invalid, so later extraction throws EArcNoArchive even with the handler
// removed.
TEST(Unzipper, AbortWhileReadingTheDirectoryInvalidatesTheArchive) {
  TArcUnZipper unzipper;
  unzipper.OnArchiveProgress = [](TArcUnZipper&, std::uint8_t, bool& abort) { abort = true; };
  EXPECT_THROW(unzipper.SetFileName(zt::MadePath("infozip_deflate.zip")), EArcUserAbort);
  ASSERT_NE(unzipper.Archive(), nullptr);
  EXPECT_EQ(unzipper.Archive()->Status(), asInvalid);
  unzipper.OnArchiveProgress = nullptr;
  EXPECT_THROW(unzipper.ExtractByMask("*.*"), EArcNoArchive);
}

// OnLoad fires before OnChange on opening; ReleaseArchive fires OnChange again with an empty
// FileName and drops the archive.
TEST(Unzipper, ChangeAndLoadEvents) {
  TArcUnZipper unzipper;
  std::vector<std::string> events;
  unzipper.OnChange = [&events](TArcUnZipper& sender) {
    events.push_back("change " + sender.FileName());
  };
  unzipper.OnLoad = [&events](TArcUnZipper&) { events.push_back("load"); };
  unzipper.SetFileName(zt::MadePath("readonly.zip"));
  unzipper.ReleaseArchive();
  EXPECT_EQ(events, (std::vector<std::string>{"load", "change " + zt::MadePath("readonly.zip"),
                                              "change "}));
  EXPECT_EQ(unzipper.Archive(), nullptr);
  EXPECT_EQ(unzipper.Version(), "3.05");
}

// SetLogFile turns logging on; the log starts with the archive path and " logging ", and each
// extracted member follows after a CRLF under its stored name, folder included.
TEST(Unzipper, OperationLogNamesTheArchiveAndEachMember) {
  hv::testing::ScratchFolder scratch;
  TArcUnZipper unzipper;
  unzipper.SetLogFile(scratch.File("unzip.log"));
  EXPECT_TRUE(unzipper.Logging());
  unzipper.SetFileName(zt::MadePath("same_name.zip"));
  unzipper.SetBaseDirectory(scratch.Path());
  unzipper.ExtractByMask("*.*");
  unzipper.ReleaseArchive();
  const std::string log = zt::ReadFileBytes(scratch.File("unzip.log"));
  EXPECT_EQ(log.rfind(zt::MadePath("same_name.zip") + " logging ", 0), 0u) << log;
  EXPECT_NE(log.find("\r\nbin/helvin26.exe extracted "), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nhelvin26.exe extracted "), std::string::npos) << log;

  // A log file in a missing folder makes the next opening throw an EArcException.
  unzipper.SetLogFile(scratch.File("missing-folder/unzip.log"));
  EXPECT_THROW(unzipper.SetFileName(zt::MadePath("same_name.zip")), EArcException);
}

// A meter as the window layer derives it, counting its repaints.
class CountingMeter : public TArcCustomMeter {
 public:
  // Percent at each repaint, in order.
  std::vector<int> shown;

 protected:
  // The hook the meter calls on each repaint.
  void ProgressChanged() override { shown.push_back(Percent()); }
};

// Trace: the meter starts at 0, so DoProgress(0) repaints nothing; 40 repaints, the second 40 does
// not; 95 repaints; 100 repaints as empty, read as 0; 20 repaints; Reset repaints 0.
TEST(ArcMeter, KeepsChangesOnlyAndEmptiesAt100) {
  CountingMeter meter;
  meter.DoProgress(0);
  meter.DoProgress(40);
  meter.DoProgress(40);
  meter.DoProgress(95);
  EXPECT_EQ(meter.Percent(), 95);
  meter.DoProgress(100);
  meter.DoProgress(20);
  meter.Reset();
  EXPECT_EQ(meter.shown, (std::vector<int>{40, 95, 0, 20, 0}));
}

// A link drops its meter when the meter is destroyed, and an unzipper drops a link when the link
// is destroyed, so neither is left pointing at a gone object.
TEST(ArcMeter, LinksForgetWhatIsDestroyed) {
  TArcMeterLink link;
  auto meter = std::make_unique<CountingMeter>();
  link.SetMeter(meter.get());
  link.DoProgress(30);
  EXPECT_EQ(meter->shown, (std::vector<int>{30}));
  meter.reset();
  EXPECT_EQ(link.Meter(), nullptr);
  // The link has no meter now, so this progress reaches nothing.
  link.DoProgress(50);  // nothing left to show it

  TArcUnZipper unzipper;
  {
    TArcMeterLink both;
    unzipper.SetArchiveProgressMeter(&both);
    unzipper.SetItemProgressMeter(&both);
  }
  EXPECT_EQ(unzipper.ArchiveProgressMeter(), nullptr);
  EXPECT_EQ(unzipper.ItemProgressMeter(), nullptr);
}

TEST(ArcMeter, FollowsDirectoryMembersAndEndsEmpty) {
  CountingMeter meter;
  TArcMeterLink link;
  link.SetMeter(&meter);
  hv::testing::ScratchFolder base;
  TArcUnZipper unzipper;
  unzipper.SetArchiveProgressMeter(&link);
  unzipper.SetItemProgressMeter(&link);
  unzipper.SetFileName(zt::MadePath("same_name.zip"));
  unzipper.SetBaseDirectory(base.Path());
  unzipper.ExtractByMask("*.*");
  // Every value that differs from the kept one repaints, and 100 repaints as
  // empty: directory 50, 100 and the closing 100; member one's 100, the
  // archive's 50; member two's reset and 100, the archive's 100 and the
  // closing 100.
  EXPECT_EQ(meter.shown, (std::vector<int>{50, 0, 0, 0, 50, 0, 0, 0, 0}));
  EXPECT_EQ(meter.Percent(), 0);
}

// One member name, a mask, and whether MatchesMask must select the name.
struct MaskRow {
  const char* name;
  const char* member;
  const char* mask;
  bool selected;
};

void PrintTo(const MaskRow& row, std::ostream* os) {
  *os << row.name;
}

class Mask : public testing::TestWithParam<MaskRow> {};

TEST_P(Mask, Selects) {
  const MaskRow& row = GetParam();
  EXPECT_EQ(hv::MatchesMask(row.member, row.mask), row.selected);
}

// A mask list is split at ';' with blanks trimmed, case is ignored, '\' and '/' match each other,
// a drive in the mask is dropped, "*.*" also takes names without a dot but never folder entries
// ending in '/', and an empty mask selects nothing.
INSTANTIATE_TEST_SUITE_P(
    Unzipper, Mask,
    testing::Values(MaskRow{"StarDotStarTakesNoDotNames", "README", "*.*", true},
                    MaskRow{"StarDotStarSkipsFolders", "data/", "*.*", false},
                    MaskRow{"StarDotStarInFolders", "bin/helvin26.exe", "*.*", true},
                    MaskRow{"EmptyMaskSelectsNothing", "a.txt", "", false},
                    MaskRow{"CaseIgnored", "Setup.EXE", "*.exe", true},
                    MaskRow{"QuestionMarkIsOneCharacter", "a1.txt", "a?.txt", true},
                    MaskRow{"QuestionMarkNeedsOne", "a.txt", "a?.txt", false},
                    MaskRow{"ListWithBlanks", "lib.dll", " *.exe ; *.dll ", true},
                    MaskRow{"FolderPartMustMatch", "bin/a.exe", "bin\\*.exe", true},
                    MaskRow{"FolderPartMismatch", "lib/a.exe", "bin/*.exe", false},
                    MaskRow{"DriveDropped", "bin/a.exe", "C:\\bin\\*.exe", true},
                    MaskRow{"StarInsideName", "helvin26.exe", "hel*26.e*", true}),
    [](const testing::TestParamInfo<MaskRow>& row) { return std::string(row.param.name); });

}  // namespace
