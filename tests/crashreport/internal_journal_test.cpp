#include "crashreport/log/internal_journal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/scratch_folder.h"

namespace hv {
namespace {

std::string Contents(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const DateTime kWhen{2026, 12, 13, 9, 5, 7, 0};

TEST(InternalJournalTest, LiesBesideTheLogUnderItsName) {
  EXPECT_EQ(JournalFileName("C:\\Quorvane\\install.clf"), "C:\\Quorvane\\install.log");
  EXPECT_EQ(JournalFileName("D:\\Logs\\Erreurs.CLF"), "D:\\Logs\\Erreurs.log");
  EXPECT_EQ(JournalFileName("C:\\v1.2\\install"), "C:\\v1.2\\install.log")
      << "a folder's dot is no extension";
}

TEST(InternalJournalTest, EachMessageIsOneStampedLine) {
  testing::ScratchFolder folder("hvjournal");
  const std::string journal = folder.File("install.log");
  AppendToJournal(journal, kWhen,
                  "[WARNING] - Code: ceLogError - Address: 00401A2B - Message: \"Log\"");
  AppendToJournal(journal, kWhen, "first\r\nsecond\nthird");
  EXPECT_EQ(
      Contents(journal),
      "2026-12-13 09:05:07 [WARNING] - Code: ceLogError - Address: 00401A2B - Message: \"Log\"\r\n"
      "2026-12-13 09:05:07 first  second third\r\n");
}

TEST(InternalJournalTest, StaysUnderItsLimitKeepingTheNewestWholeLines) {
  testing::ScratchFolder folder("hvjournal");
  const std::string journal = folder.File("install.log");
  const std::string filler(100, 'x');
  for (int i = 0; i < 2000; ++i) AppendToJournal(journal, kWhen, std::to_string(i) + " " + filler);
  const std::string text = Contents(journal);
  EXPECT_LE(text.size(), kMaxJournalBytes);
  EXPECT_GT(text.size(), kMaxJournalBytes / 3) << "only the older half goes";
  EXPECT_EQ(text.rfind("2026-12-13 09:05:07 1999 ", std::string::npos),
            text.size() - (20 + 5 + 100 + 2));
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    ASSERT_EQ(line.size(), 20 + 4 + 1 + 100 + 1u) << "whole lines: " << line.substr(0, 30);
  }
  EXPECT_FALSE(std::ifstream(journal + ".new").good()) << "no file left beside it";
}

TEST(InternalJournalTest, AJournalThatCannotBeWrittenLosesTheLineOnly) {
  testing::ScratchFolder folder("hvjournal");
  EXPECT_NO_THROW(AppendToJournal(folder.File("missing") + "/sub/install.log", kWhen, "lost"));
}

}  // namespace
}  // namespace hv
