// The extraction component end to end, on archives made by zip and 7-Zip,
// with Info-ZIP unzip's extraction as the expected content.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/file_system.h"
#include "tests/zip/unzipper_test_support.h"
#include "tests/zip/zip_test_support.h"
#include "transfer/zip/arc_exceptions.h"

namespace {

namespace fs = std::filesystem;
using zt::Failure;

// One fixture archive, the folder holding unzip's extraction of it, the password passed to
// extraction (empty for plain archives), and a reason printed with any failing expectation.
struct OracleRow {
  const char* archive;
  const char* expected;  // unzip's folder
  const char* password;
  const char* why;
};

// Gives gtest a short label for the row, the archive's file name, instead of a byte dump of the
// struct.
void PrintTo(const OracleRow& row, std::ostream* os) {
  *os << row.archive;
}

class MatchesUnzip : public testing::TestWithParam<OracleRow> {};

// Extracts with folders restored and created, then compares every file below the scratch folder,
// by name and content, with every file below the expected folder; one extra, missing or different
// file fails the row.
TEST_P(MatchesUnzip, WithFoldersRestored) {
  const OracleRow& row = GetParam();
  hv::testing::ScratchFolder base;
  const zt::ExtractRun run = zt::Extract(zt::MadePath(row.archive), base.Path(),
                                         eoRestorePath | eoCreateDirs, row.password);
  EXPECT_TRUE(run.failures.empty()) << row.why;
  EXPECT_EQ(zt::FilesBelow(base.Path()),
            zt::FilesBelow(zt::MadePath(std::string("expected/") + row.expected)))
      << row.why;
}

// Each row names a fixture archive and its unzip folder; mz_prefix.exe reuses infozip_deflate's
// folder, so the stub in front must leave the extracted content unchanged.
INSTANTIATE_TEST_SUITE_P(
    Unzipper, MatchesUnzip,
    testing::Values(
        OracleRow{"infozip_deflate.zip", "infozip_deflate", "",
                  "deflate, folders, empty and no-dot members"},
        OracleRow{"infozip_stored.zip", "infozip_stored", "", "stored members"},
        OracleRow{"deflate64.zip", "deflate64", "", "7-Zip deflate64 with distances above 32 KiB"},
        OracleRow{"far_deflate.zip", "far_deflate", "", "7-Zip deflate"},
        OracleRow{"crypt_deflate.zip", "crypt_deflate", "secret123",
                  "zip -P: bit 3, check byte from the time"},
        OracleRow{"crypt_stored.zip", "crypt_stored", "secret123",
                  "zip -P stored, with an empty member"},
        OracleRow{"crypt_7z.zip", "crypt_7z", "secret123",
                  "7-Zip ZipCrypto: check byte from the CRC"},
        OracleRow{"comment1000.zip", "comment1000", "",
                  "1,000-byte comment found by the windowed search"},
        OracleRow{"mz_prefix.exe", "infozip_deflate", "", "an executable stub in front"}),
    [](const testing::TestParamInfo<OracleRow>& row) {
      // gtest parameter names allow only letters, digits and underscores, so every other character
      // becomes '_': "infozip_deflate.zip" is named "infozip_deflate_zip".
      std::string name = row.param.archive;
      std::replace_if(
          name.begin(), name.end(),
          [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
      return name;
    });

// Without options, each member is written under its bare name straight into the base folder and no
// folder is made, so files from data/sub land beside README.
TEST(Unzipper, InstallerStyleWritesBareNamesAndSkipsFolders) {
  hv::testing::ScratchFolder base;
  const zt::ExtractRun run = zt::Extract(zt::MadePath("infozip_deflate.zip"), base.Path());
  EXPECT_TRUE(run.failures.empty());
  // FilesBelow yields relative names with '/' between folders, so any '/' here would mean a folder
  // was made.
  for (const auto& [name, content] : zt::FilesBelow(base.Path())) {
    EXPECT_EQ(name.find('/'), std::string::npos) << name << ": no folder is created";
  }
  EXPECT_EQ(zt::ReadFileBytes(base.File("README")),
            zt::ReadFileBytes(zt::ExpectedPath("infozip_deflate", "README")));
  EXPECT_EQ(zt::ReadFileBytes(base.File("b.txt")),
            zt::ReadFileBytes(zt::ExpectedPath("infozip_deflate", "data/sub/b.txt")));
  EXPECT_TRUE(fs::exists(base.File("empty.txt")));
  // Six files for the six non-folder members listed in the message; a folder entry turned into a
  // file would raise the count.
  EXPECT_EQ(zt::FilesBelow(base.Path()).size(), 6u) << "text, random, README, empty, a.txt, b.txt";
}

// Without restored paths, bin/helvin26.exe and helvin26.exe both map to helvin26.exe; the member
// later in the archive overwrites the earlier one, as no overwrite handler is set.
TEST(Unzipper, TheLaterOfTwoSameBareNamesWins) {
  hv::testing::ScratchFolder base;
  zt::Extract(zt::MadePath("same_name.zip"), base.Path());
  EXPECT_EQ(zt::ReadFileBytes(base.File("helvin26.exe")), "second copy\n");
}

// Each encrypted member fails on its own with code 4, and extraction goes on to the next member
// instead of stopping at the first failed check.
TEST(Unzipper, WrongPasswordFailsEachEncryptedMemberAndGoesOn) {
  hv::testing::ScratchFolder base;
  const zt::ExtractRun run =
      zt::Extract(zt::MadePath("crypt_deflate.zip"), base.Path(), 0, "wrong");
  EXPECT_EQ(run.failures,
            (std::vector<Failure>{{"text.txt", ecArchive, 4}, {"README", ecArchive, 4}}));
  EXPECT_TRUE(zt::FilesBelow(base.Path()).empty()) << "a failed member leaves no file";
  // Archive progress still advances for failed members: 50 after the first of two, 100 after the
  // second, then a closing 100.
  EXPECT_EQ(run.archive_progress, (std::vector<int>{50, 100, 100}));
}

TEST(Unzipper, NewerVersionAndUnsupportedMethodAreMemberFailures) {
  hv::testing::ScratchFolder base;
  // 7-Zip marks bzip2 members as needing version 4.6: the version test wins.
  EXPECT_EQ(zt::Extract(zt::MadePath("bzip2.zip"), base.Path()).failures,
            (std::vector<Failure>{{"text.txt", ecArchive, 1}}));
  // With version needed at 20 the version check does not fire, so this member fails on method 12
  // alone, with code 2 rather than the version's code 1.
  zt::MemberRecipe member = zt::StoredMember("old.txt", "x");
  member.method = member.local_method = 12;
  member.version_needed = 20;
  zt::WriteFileBytes(base.File("m12.zip"),
                     zt::BuildZip({member, zt::StoredMember("fine.txt", "f")}));
  EXPECT_EQ(zt::Extract(base.File("m12.zip"), base.Path()).failures,
            (std::vector<Failure>{{"old.txt", ecArchive, 2}}));
  // A failed member does not stop the member after it.
  EXPECT_EQ(zt::ReadFileBytes(base.File("fine.txt")), "f");
}

// With eoRestorePath alone, a member whose folders are absent fails with code 19; adding
// eoCreateDirs makes a/b first and the file lands.
TEST(Unzipper, RestoredPathsNeedCreateDirsForMissingFolders) {
  const std::string bytes = zt::BuildZip({zt::StoredMember("a/b/c.txt", "abc")});
  hv::testing::ScratchFolder scratch;
  zt::WriteFileBytes(scratch.File("abc.zip"), bytes);
  hv::testing::ScratchFolder without;
  EXPECT_EQ(zt::Extract(scratch.File("abc.zip"), without.Path(), eoRestorePath).failures,
            (std::vector<Failure>{{"a/b/c.txt", ecArchive, 19}}));
  hv::testing::ScratchFolder with;
  EXPECT_TRUE(zt::Extract(scratch.File("abc.zip"), with.Path(), eoRestorePath | eoCreateDirs)
                  .failures.empty());
  EXPECT_EQ(zt::ReadFileBytes(with.File("a/b/c.txt")), "abc");
}

// One unsafe member name, the extract options, and where the file must land below base; a null
// lands_as means the member must be refused.
struct UnsafeRow {
  const char* name;
  const char* member;
  TArcExtractOptions options;
  const char* lands_as;  // nullptr: refused
};

void PrintTo(const UnsafeRow& row, std::ostream* os) {
  *os << row.name;
}

class UnsafeNames : public testing::TestWithParam<UnsafeRow> {};

// The archive is written next to base, not inside it, so a name that escaped base would show up as
// an extra file in scratch.
TEST_P(UnsafeNames, NeverLeaveTheBaseFolder) {
  const UnsafeRow& row = GetParam();
  hv::testing::ScratchFolder scratch;
  fs::create_directory(scratch.File("base"));
  zt::MemberRecipe member = zt::StoredMember(row.member, "evil");
  member.version_made_by = 0x0314;  // a Unix host: the name is taken byte for byte
  zt::WriteFileBytes(scratch.File("evil.zip"), zt::BuildZip({member}));
  const zt::ExtractRun run =
      zt::Extract(scratch.File("evil.zip"), scratch.File("base"), row.options);
  if (row.lands_as == nullptr) {
    // A refused name is a member failure with code 0, not an exception that ends the extraction.
    EXPECT_EQ(run.failures, (std::vector<Failure>{{row.member, ecArchive, 0}}));
    // Only evil.zip may exist below scratch: base stays empty and nothing was written beside the
    // archive.
    EXPECT_TRUE(zt::FilesBelow(scratch.Path()).size() == 1) << "only the archive itself";
  } else {
    EXPECT_TRUE(run.failures.empty());
    EXPECT_EQ(zt::ReadFileBytes(scratch.File(std::string("base/") + row.lands_as)), "evil");
  }
}

// With paths restored, parent steps, roots and drives are refused; without them the folder or
// drive part is dropped and the bare name lands. Device names, trailing dots or blanks and
// reserved characters are refused in both modes, while COM0, a longer name starting with CON and
// 0x7F are written as given.
INSTANTIATE_TEST_SUITE_P(
    Unzipper, UnsafeNames,
    testing::Values(
        UnsafeRow{"ParentWithPaths", "../evil.txt", eoRestorePath | eoCreateDirs, nullptr},
        UnsafeRow{"DeepParentWithPaths", "a/../../evil.txt", eoRestorePath | eoCreateDirs, nullptr},
        UnsafeRow{"BackslashParentWithPaths", "..\\evil.txt", eoRestorePath | eoCreateDirs,
                  nullptr},
        UnsafeRow{"RootedWithPaths", "/evil.txt", eoRestorePath | eoCreateDirs, nullptr},
        UnsafeRow{"DriveWithPaths", "C:evil.txt", eoRestorePath | eoCreateDirs, nullptr},
        UnsafeRow{"ParentDroppedWithoutPaths", "../evil.txt", 0, "evil.txt"},
        UnsafeRow{"DriveDroppedWithoutPaths", "C:evil.txt", 0, "evil.txt"},
        // Names that Windows opens as a device or changes, in both modes.
        UnsafeRow{"DeviceName", "CON", 0, nullptr},
        UnsafeRow{"DeviceNameAnyCase", "nul", 0, nullptr},
        UnsafeRow{"DeviceNameWithExtension", "aux.txt", 0, nullptr},
        UnsafeRow{"DeviceNameBlankBeforeExtension", "PRN .tar.gz", 0, nullptr},
        UnsafeRow{"SerialPort", "COM1.log", 0, nullptr},
        UnsafeRow{"SerialPortSuperscript", "COM\xB9", 0, nullptr},
        UnsafeRow{"PrinterPort", "lpt9", 0, nullptr},
        UnsafeRow{"ConsoleInput", "CONIN$", 0, nullptr},
        UnsafeRow{"DeviceNameAfterFolders", "bin/con.exe", 0, nullptr},
        UnsafeRow{"DeviceFolderDroppedWithoutPaths", "CON/lisezmoi.txt", 0, "lisezmoi.txt"},
        UnsafeRow{"DeviceFolderWithPaths", "CON/lisezmoi.txt", eoRestorePath | eoCreateDirs,
                  nullptr},
        UnsafeRow{"PortZeroIsAName", "COM0.txt", 0, "COM0.txt"},
        UnsafeRow{"LongerThanADevice", "CONSOLE.txt", 0, "CONSOLE.txt"},
        UnsafeRow{"TrailingDot", "helvin.exe.", 0, nullptr},
        UnsafeRow{"TrailingBlank", "helvin.exe ", 0, nullptr},
        UnsafeRow{"TrailingDotFolderWithPaths", "bin./x.txt", eoRestorePath | eoCreateDirs,
                  nullptr},
        UnsafeRow{"LessThan", "a<b.txt", 0, nullptr},
        UnsafeRow{"GreaterThan", "a>b.txt", 0, nullptr}, UnsafeRow{"Quote", "a\"b.txt", 0, nullptr},
        UnsafeRow{"Bar", "a|b.txt", 0, nullptr}, UnsafeRow{"Question", "a?b.txt", 0, nullptr},
        UnsafeRow{"Star", "a*b.txt", 0, nullptr}, UnsafeRow{"Tab", "a\tb.txt", 0, nullptr},
        UnsafeRow{"Escape", "\x1b[31mrouge.txt", 0, nullptr},
        UnsafeRow{"DelIsAllowed", "a\x7F.txt", 0, "a\x7F.txt"},
        UnsafeRow{"StreamNameDroppedWithoutPaths", "helvin.exe:flux", 0, "flux"}),
    [](const testing::TestParamInfo<UnsafeRow>& row) { return std::string(row.param.name); });

// A 300-character name is refused as a member failure with the same code 0 as unsafe names, and
// nothing throws.
TEST(Unzipper, OverlongNamesAreRefused) {
  hv::testing::ScratchFolder scratch;
  const std::string name(300, 'n');
  zt::WriteFileBytes(scratch.File("long.zip"), zt::BuildZip({zt::StoredMember(name, "x")}));
  fs::create_directory(scratch.File("base"));
  EXPECT_EQ(zt::Extract(scratch.File("long.zip"), scratch.File("base")).failures,
            (std::vector<Failure>{{name, ecArchive, 0}}));
}

// The member's read-only attribute shows through std::filesystem as a missing owner_write bit.
TEST(Unzipper, ReadOnlyMemberBecomesReadOnlyFile) {
  hv::testing::ScratchFolder base;
  zt::Extract(zt::MadePath("readonly.zip"), base.Path());
  const fs::perms perms = fs::status(base.File("readonly.txt")).permissions();
  EXPECT_EQ(perms & fs::perms::owner_write, fs::perms::none);
}

TEST(Unzipper, FileTimeIsTheMembersLocalDosTime) {
  zt::MemberRecipe member = zt::StoredMember("dated.txt", "d");
  // A DOS date packs the year since 1980 from bit 9 up, the month from bit 5 and the day in the
  // low five bits.
  member.dos_date = (40 << 9) | (3 << 5) | 14;   // 2020-03-14
  // A DOS time stores seconds halved, so 13 in the low five bits stands for 26 seconds.
  member.dos_time = (15 << 11) | (9 << 5) | 13;  // 15:09:26
  hv::testing::ScratchFolder scratch;
  zt::WriteFileBytes(scratch.File("dated.zip"), zt::BuildZip({member}));
  fs::create_directory(scratch.File("base"));
  zt::Extract(scratch.File("dated.zip"), scratch.File("base"));
  // The write time goes from file_clock to system_clock to time_t and then through localtime,
  // because the member's DOS time is local time and must read back unchanged in the local zone.
  const auto written =
      std::chrono::file_clock::to_sys(fs::last_write_time(scratch.File("base/dated.txt")));
  const std::time_t when = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(written));
  const std::tm local = *std::localtime(&when);
  // tm_year counts from 1900 and tm_mon from zero, so the year field 40 (1980 + 40) reads as 120
  // and month 3 as 2.
  EXPECT_EQ(local.tm_year, 120);
  EXPECT_EQ(local.tm_mon, 2);
  EXPECT_EQ(local.tm_mday, 14);
  EXPECT_EQ(local.tm_hour, 15);
  EXPECT_EQ(local.tm_min, 9);
  EXPECT_EQ(local.tm_sec, 26);
}

// Flipping bit 8 of the recorded CRC makes the check fail: the member is reported with code 23,
// yet its decompressed bytes are still written.
TEST(Unzipper, CrcMismatchIsReportedAndTheMemberStillPlaced) {
  zt::MemberRecipe member = zt::DeflatedMember("bad.txt", "contenu");
  member.crc ^= 0x100;
  hv::testing::ScratchFolder scratch;
  zt::WriteFileBytes(scratch.File("crc.zip"), zt::BuildZip({member}));
  fs::create_directory(scratch.File("base"));
  EXPECT_EQ(zt::Extract(scratch.File("crc.zip"), scratch.File("base")).failures,
            (std::vector<Failure>{{"bad.txt", ecArchive, 23}}));
  EXPECT_EQ(zt::ReadFileBytes(scratch.File("base/bad.txt")), "contenu");
}

// One unzipper is reused for three ExtractByMask calls on the same open archive, with only the
// overwrite handler changed between them.
TEST(Unzipper, OverwriteQuestionAndItsAnswers) {
  hv::testing::ScratchFolder scratch;
  zt::WriteFileBytes(scratch.File("one.zip"), zt::BuildZip({zt::StoredMember("one.txt", "new")}));
  fs::create_directory(scratch.File("base"));
  zt::WriteFileBytes(scratch.File("base/one.txt"), "old");

  TArcUnZipper unzipper;
  unzipper.SetExtractOptions(0);
  std::vector<std::string> asked;
  // The handler receives the full target path, base folder and delimiter included; refusing leaves
  // the old file untouched.
  unzipper.OnConfirmOverwrite = [&asked](std::string& name, bool& confirm) {
    asked.push_back(name);
    confirm = false;
  };
  unzipper.SetFileName(scratch.File("one.zip"));
  unzipper.SetBaseDirectory(scratch.File("base"));
  unzipper.ExtractByMask("*.*");
  EXPECT_EQ(asked,
            (std::vector<std::string>{unzipper.BaseDirectory() + hv::PathDelimiter() + "one.txt"}));
  EXPECT_EQ(zt::ReadFileBytes(scratch.File("base/one.txt")), "old");

  // This handler leaves confirm as it came in and only changes name, so the write goes to the new
  // path and one.txt keeps "old".
  unzipper.OnConfirmOverwrite = [&scratch](std::string& name, bool&) {
    name = scratch.File("base/renamed.txt");
  };
  unzipper.ExtractByMask("*.*");
  EXPECT_EQ(zt::ReadFileBytes(scratch.File("base/renamed.txt")), "new");

  // With no handler, an existing file is replaced.
  unzipper.OnConfirmOverwrite = nullptr;
  unzipper.ExtractByMask("*.*");
  EXPECT_EQ(zt::ReadFileBytes(scratch.File("base/one.txt")), "new")
      << "replaced without a question by default";
}

// Aborting from member progress fails the first member with code 9, marks the archive invalid and
// throws EArcNoArchive, so second.txt is never reached and no partial first.txt is left.
TEST(Unzipper, MemberAbortInvalidatesTheArchiveAndEndsExtraction) {
  hv::testing::ScratchFolder scratch;
  zt::WriteFileBytes(scratch.File("two.zip"),
                     zt::BuildZip({zt::StoredMember("first.txt", std::string(4000, 'f')),
                                   zt::StoredMember("second.txt", "s")}));
  fs::create_directory(scratch.File("base"));
  TArcUnZipper unzipper;
  std::vector<Failure> failures;
  unzipper.OnProcessItemFailure = [&failures](TArcUnZipper&, TArcZipItem& item, TArcProcessType,
                                              TArcErrorClass c, int code) {
    failures.push_back({item.FileName(), c, code});
  };
  // Asks to abort on every progress report of every member; only first.txt fails, so its first
  // report already ends the run.
  unzipper.OnArchiveItemProgress = [](TArcUnZipper&, TArcZipItem&, std::uint8_t, bool& abort) {
    abort = true;
  };
  unzipper.SetFileName(scratch.File("two.zip"));
  unzipper.SetBaseDirectory(scratch.File("base"));
  EXPECT_THROW(unzipper.ExtractByMask("*.*"), EArcNoArchive);
  EXPECT_EQ(failures, (std::vector<Failure>{{"first.txt", ecArchive, 9}}));
  EXPECT_EQ(unzipper.Archive()->Status(), asInvalid);
  EXPECT_TRUE(zt::FilesBelow(scratch.File("base")).empty());
}

// The handler is set after SetFileName, so directory reading is not aborted; the archive step
// after the first member throws EArcUserAbort to the caller and leaves that member's file.
TEST(Unzipper, AbortAtAnArchiveProgressStepReachesTheCaller) {
  hv::testing::ScratchFolder base;
  TArcUnZipper unzipper;
  unzipper.SetFileName(zt::MadePath("infozip_deflate.zip"));
  unzipper.SetBaseDirectory(base.Path());
  unzipper.OnArchiveProgress = [](TArcUnZipper&, std::uint8_t, bool& abort) { abort = true; };
  EXPECT_THROW(unzipper.ExtractByMask("*.*"), EArcUserAbort);
  EXPECT_EQ(zt::FilesBelow(base.Path()).size(), 1u) << "the first member, then the abort";
}

// Setting confirm to false skips a member without a failure; only README is written, and each call
// reports ptExtract.
TEST(Unzipper, ConfirmProcessItemCanSkipAMember) {
  hv::testing::ScratchFolder base;
  TArcUnZipper unzipper;
  unzipper.OnConfirmProcessItem = [](TArcUnZipper&, TArcZipItem& item, TArcProcessType type,
                                     bool& confirm) {
    EXPECT_EQ(type, ptExtract);
    confirm = item.FileName() == "README";
  };
  unzipper.SetFileName(zt::MadePath("infozip_deflate.zip"));
  unzipper.SetBaseDirectory(base.Path());
  unzipper.ExtractByMask("*.*");
  ASSERT_EQ(zt::FilesBelow(base.Path()).size(), 1u);
  EXPECT_EQ(zt::FilesBelow(base.Path())[0].first, "README");
}

// The answer is kept as the unzipper's password, so the second encrypted member does not ask
// again.
TEST(Unzipper, NeedPasswordAnswerBecomesThePassword) {
  hv::testing::ScratchFolder base;
  TArcUnZipper unzipper;
  int asked = 0;
  unzipper.OnNeedPassword = [&asked](TArcUnZipper&, std::string& password) {
    ++asked;
    password = "secret123";
  };
  unzipper.SetFileName(zt::MadePath("crypt_deflate.zip"));
  unzipper.SetBaseDirectory(base.Path());
  unzipper.ExtractByMask("*.*");
  EXPECT_EQ(asked, 1) << "asked once, for the first member; the second uses the answer";
  EXPECT_EQ(unzipper.Password(), "secret123");
  EXPECT_EQ(zt::ReadFileBytes(base.File("README")),
            zt::ReadFileBytes(zt::ExpectedPath("crypt_deflate", "README")));
}

// Find compares the whole stored name, folders included, ignoring case, and returns a pointer into
// the list or nullptr; "helvin26.exe" matches the second entry, not the first entry's bare name.
TEST(Unzipper, MembersAreFoundByNameIgnoringCase) {
  TArcUnZipper unzipper;
  unzipper.SetFileName(zt::MadePath("same_name.zip"));
  TArcArchiveList& items = unzipper.Archive()->ItemList();
  EXPECT_EQ(items.Find("BIN/Helvin26.EXE"), &items[0]);
  EXPECT_EQ(items.Find("helvin26.exe"), &items[1]);
  EXPECT_EQ(items.Find("absent.exe"), nullptr);
}

}  // namespace
