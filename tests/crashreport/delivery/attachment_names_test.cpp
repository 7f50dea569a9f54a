/*
 * These tests check the naming rules applied to crash-report attachments. A timestamp goes before
 * the extension and folders are dropped from the sent name. Semicolon lists are split and trimmed,
 * packs are stored under a ".tar" name, and only the oldest packs beyond ten are picked for
 * deletion. Every test uses one fixed report time.
 */
#include "crashreport/delivery/attachment_names.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

// The expected names turn this into fourteen digits, year through second; the last field never
// shows up in them.
const DateTime kReportTime{2026, 12, 13, 6, 5, 9, 0};

TEST(AttachmentNames, TimestampRuleGoesBeforeTheExtension) {
  EXPECT_EQ(TimestampedName("CompressFiles.tgz", kReportTime), "CompressFiles_20261213060509.tgz");
  EXPECT_EQ(TimestampedName("install.clf", kReportTime), "install_20261213060509.clf");
  EXPECT_EQ(TimestampedName("README", kReportTime), "README_20261213060509");
}

TEST(AttachmentNames, SentNameIsTheFileNameWithoutFolder) {
  EXPECT_EQ(SentNameOf("C:\\temp\\Screenshot.png", false, kReportTime), "Screenshot.png");
  EXPECT_EQ(SentNameOf("C:\\temp\\Screenshot.png", true, kReportTime),
            "Screenshot_20261213060509.png");
}

TEST(AttachmentNames, ExtraFilesSplitAtSemicolonsTrimmed) {
  EXPECT_EQ(SplitExtraFiles(" a.txt ;;b c.log; "), (std::vector<std::string>{"a.txt", "b c.log"}));
  EXPECT_TRUE(SplitExtraFiles("").empty());
}

TEST(AttachmentNames, PackMemberNameEndsInTar) {
  EXPECT_EQ(PackStoredName("CompressFiles.tgz"), "CompressFiles.tar");
  EXPECT_EQ(PackStoredName("CompressFiles_20261213060509.tgz"), "CompressFiles_20261213060509.tar");
}

TEST(AttachmentNames, KeptPacksBeyondTenGoOldestNameFirst) {
  std::vector<std::string> names = {"install.clf", "notes.TXT"};
  // The twelve packs are pushed newest first, so the two oldest end up at the back of the vector.
  // The expected result is ordered by name, not by position, and the non-pack names are never
  // picked.
  for (int second = 12; second >= 1; --second) {
    names.push_back(TimestampedName("CompressFiles.tgz", DateTime{2026, 12, 13, 6, 5, second, 0}));
  }
  EXPECT_EQ(PacksToDelete(names), (std::vector<std::string>{"CompressFiles_20261213060501.tgz",
                                                            "CompressFiles_20261213060502.tgz"}));
  // This keeps the two other names and the packs for seconds 12 down to 3, exactly ten packs, so
  // none is over the limit.
  names.resize(12);  // the two others and ten packs
  EXPECT_TRUE(PacksToDelete(names).empty());
}

}  // namespace
}  // namespace hv
