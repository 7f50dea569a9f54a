/*
 * Tests the crash log file and the store built on it. TLogFile opens a log for writing or, with
 * true, read-only; it holds the parsed reports, takes new ones up to a capacity, and rewrites the
 * whole file on Save. ParseLogText splits text into reports, each normalised to CRLF line ends and
 * closed by three of them. ReadItem, Find and ReportItemEquals look up items by "section.item"
 * keys. The LogStoreTest fixture drives ClearLogOfOtherVersion and StoreReport for duplicates,
 * version changes, vetoes and write failures. Every test works in a fresh ScratchFolder.
 */
#include "crashreport/log/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#if !defined(_WIN32)
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#endif

#include "base/stream_errors.h"
#include "crashreport/log/log_file_name.h"
#include "crashreport/log/log_store.h"
#include "crashreport/report/report_layout.h"
#include "crashreport/report/report_text.h"
#include "platform/file_operations.h"
#include "platform/file_system.h"
#include "tests/crashreport/fixture_file.h"
#include "tests/crashreport/report_fixture.h"
#include "tests/support/scratch_folder.h"

namespace hv {
namespace {

using testing::FileText;
using testing::FixtureText;
using testing::ReportFixture;
using testing::ScratchFolder;
using testing::WriteFileText;

// Builds a full report from the default fixture with only the message, the program version and the
// exception address replaced, so reports built with different messages differ only where the
// message is printed.
std::string ReportWith(const std::string& message, const std::string& version = "26.0.0.0",
                       std::uint64_t address = 0x00401A2B) {
  ReportFixture fixture;
  fixture.input.Exception.Message = message;
  fixture.input.Exception.Address = address;
  fixture.input.Application.Version = version;
  return BuildReportText(fixture.input).Whole;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The next search starts after the inserted text, so replaced text is never scanned again; for
  // example, "a\r\nb" with "\r\n" to "\n" finds the break at 1, gives "a\nb", and the search from
  // 2 ends.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(LogFileTest, SavedLogHasTheStoredLayoutAndReadsBack) {
  ScratchFolder folder{"crashreport"};
  const std::string name = folder.File("setup.clf");
  const std::string first = ReportWith("Premier");
  const std::string second = ReportWith("Second");
  {
    TLogFile log;
    log.Open(name, false);
    EXPECT_EQ(log.Count(), 0);
    log.Add(first, 32);
    log.Add(second, 32);
    log.Save();
  }
  // The stored layout closes each report with three line ends and puts one more between reports,
  // so two reports are split by four.
  EXPECT_EQ(FileText(name), first + "\r\n\r\n\r\n" + "\r\n" + second + "\r\n\r\n\r\n");
  TLogFile log;
  log.Open(name, true);
  ASSERT_EQ(log.Count(), 2);
  // A parsed report keeps its three closing line ends.
  EXPECT_EQ(log.Reports()[0], first + "\r\n\r\n\r\n");
  // The stored message ends with a period, so "Second" reads back as "Second.".
  EXPECT_EQ(log.ReadItem(1, "2.5"), "Second.");
  EXPECT_EQ(log.Text(), FileText(name));
}

TEST(LogFileTest, CapacityDropsTheOldestReports) {
  ScratchFolder folder{"crashreport"};
  const std::string name = folder.File("setup.clf");
  // Each round opens the file anew and saves one more report with capacity 32; the 33rd save drops
  // "Erreur 1".
  for (int i = 1; i <= 33; ++i) {
    TLogFile log;
    log.Open(name, false);
    log.Add(ReportWith("Erreur " + std::to_string(i)), 32);
    log.Save();
  }
  TLogFile log;
  log.Open(name, true);
  ASSERT_EQ(log.Count(), 32);
  // The oldest survivor sits at index 0 and the newest at 31.
  EXPECT_EQ(log.ReadItem(0, "2.5"), "Erreur 2.");
  EXPECT_EQ(log.ReadItem(31, "2.5"), "Erreur 33.");
}

TEST(LogFileTest, SaveReplacesWhatTheFileHeld) {
  struct Case {
    const char* reason;
    std::string before;
    int capacity;
  };
  const Case cases[] = {
      {"fewer reports than before: the file is cut",
       ReportWith("A") + "\r\n\r\n\r\n\r\n" + ReportWith("B") + "\r\n\r\n\r\n", 1},
      {"text that is no report is read as empty and replaced", std::string(4000, 'x'), 32},
  };
  // Save rewrites the file rather than patching it: with capacity 1 only "C" remains of three
  // reports, and 4000 bytes that parse to no report are dropped for the one new report.
  for (const auto& c : cases) {
    ScratchFolder folder("crashreport");
    const std::string name = folder.File("setup.clf");
    WriteFileText(name, c.before);
    TLogFile log;
    log.Open(name, false);
    log.Add(ReportWith("C"), c.capacity);
    log.Save();
    log.Close();
    EXPECT_EQ(FileText(name), ReportWith("C") + "\r\n\r\n\r\n") << c.reason;
  }
}

TEST(LogFileTest, ParsingRules) {
  const std::string report = ReportWith("Un");
  struct Case {
    const char* reason;
    std::string text;
    std::size_t count;
  };
  const Case cases[] = {
      {"five bytes or fewer is empty", "-\r\n|a", 0},
      {"text that is no report", "Bonjour\r\n\r\n\r\n\r\nAu revoir\r\n\r\n\r\n", 0},
      {"lone LF line ends",
       Replace(report + "\r\n\r\n\r\n\r\n" + report + "\r\n\r\n\r\n", "\r\n", "\n"), 2},
      {"lone CR line ends", Replace(report + "\r\n\r\n\r\n", "\r\n", "\r"), 1},
      {"missing final line breaks", report, 1},
      {"a report among other text", "journal\r\n\r\n\r\n\r\n" + report + "\r\n\r\n\r\n", 1},
  };
  // Every accepted input must come back as the same CRLF report closed by three line ends,
  // whatever line ends or trailing breaks it had and whatever text came before it.
  for (const auto& c : cases) {
    const auto reports = ParseLogText(c.text);
    EXPECT_EQ(reports.size(), c.count) << c.reason;
    for (const auto& parsed : reports) EXPECT_EQ(parsed, report + "\r\n\r\n\r\n") << c.reason;
  }
}

TEST(LogFileTest, ReportEndingWithAnEmptyLineKeepsIt) {
  ReportFixture fixture;
  fixture.options.SetLogFlags({});  // the CPU section then ends with an empty line
  const std::string report = BuildReportText(fixture.input).Whole;
  ASSERT_TRUE(report.ends_with("\r\n\r\n"));
  // The report's own closing empty line must stay inside the report instead of being taken as part
  // of the four-line-end separator.
  const auto reports = ParseLogText(report + "\r\n\r\n\r\n\r\n" + report + "\r\n\r\n\r\n");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], report + "\r\n\r\n\r\n");
  EXPECT_EQ(reports[1], report + "\r\n\r\n\r\n");
}

// A second instance of the program reports while the first holds the log
// open: it stores its report in the same file.
TEST(LogFileTest, OpenLogIsSharedForReadingAndWriting) {
  ScratchFolder folder{"crashreport"};
  TCrashModuleOptions options(folder.File("setup.exe"), false);
  const std::string name = folder.File("setup.clf");
  TLogFile first;
  first.Open(name, false);
  first.Add(ReportWith("Premier"), 32);
  first.Save();  // creates the file
  // Round 0 finds one stored report and round 1 two, because each round's second log appends to
  // what the earlier save left.
  for (int round = 0; round < 2; ++round) {
    // The name chosen for the log must still be this file while another log holds it open.
    EXPECT_EQ(LogFileName(options, "PC", false), name) << "round " << round;
    TLogFile second;
    second.Open(name, false);
    ASSERT_EQ(second.Count(), 1 + round);
    second.Add(ReportWith("Second"), 32);
    second.Save();
    second.Close();
    // The first one open again as a reader of the existing file would be.
    first.Open(name, false);
  }
  // Premier plus two Second reports: three in all.
  TLogFile reader;
  reader.Open(name, true);
  EXPECT_EQ(reader.Count(), 3);
}

TEST(LogFileTest, ReadOnlyLogIsNeverWritten) {
  ScratchFolder folder{"crashreport"};
  const std::string name = folder.File("setup.clf");
  const std::string text = FixtureText("handwritten.clf");
  WriteFileText(name, text);
  TLogFile log;
  log.Open(name, true);
  // Adding to a read-only log is accepted in memory; only Save refuses it.
  log.Add(ReportWith("x"), 32);
  EXPECT_THROW(log.Save(), EWriteError);
  log.Close();
  // The refused save left the file's bytes as they were.
  EXPECT_EQ(FileText(name), text);
}

TEST(LogFileTest, ItemLookupOnAHandWrittenLog) {
  ScratchFolder folder{"crashreport"};
  const std::string name = folder.File("old.clf");
  WriteFileText(name, FixtureText("handwritten.clf"));
  TLogFile log;
  log.Open(name, true);
  ASSERT_EQ(log.Count(), 2);
  struct Case {
    int index;
    const char* key;
    const char* value;
  };
  // Lookups on a missing item, or on an index past either end (2 or -1), return an empty string; a
  // multi-line value is returned in its stored layout, where here the blank after "refusé:" reads
  // as '_' and the empty line as '.'.
  const Case cases[] = {
      {0, "1.3", "1.0.0.1"},
      {0, "2.5", "Table <Patients> & \"Rdv\" introuvable."},
      {0, "8.1", "Ouvrir l'agenda."},
      {0, "1.2", ""},
      {1, "2.5", "Accès refusé:_C:\\Quorvane\r\n.\r\nRéessayez."},
      {2, "1.3", ""},
      {-1, "1.3", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(log.ReadItem(c.index, c.key), c.value) << c.index << " " << c.key;
}

TEST(LogFileTest, FindComparesInTheStoredLayout) {
  ScratchFolder folder{"crashreport"};
  const std::string name = folder.File("old.clf");
  WriteFileText(name, FixtureText("handwritten.clf"));
  TLogFile log;
  log.Open(name, true);
  struct Case {
    const char* reason;
    std::vector<std::string> keys;
    std::vector<std::string> values;
    bool found;
  };
  // Find lays each search value out as it would be stored before comparing, requires every key to
  // match within one report, and compares whole values, so a prefix fails.
  const Case cases[] = {
      {"every key of one report",
       {"2.2", "2.3", "2.4"},
       {"0045A1B2", "Helvin.exe", "EDatabaseError"},
       true},
      {"keys spread over two reports", {"2.2", "2.4"}, {"0045A1B2", "EInOutError"}, false},
      {"a multi-line value laid out again",
       {"2.5"},
       {"Accès refusé: C:\\Quorvane\r\n\r\nRéessayez."},
       true},
      {"a prefix of the stored value", {"2.3"}, {"Helvin"}, false},
      {"an absent item", {"9.9"}, {""}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(log.Find(c.keys, c.values), c.found) << c.reason;
}

TEST(LogFileTest, MultiLineValueAgainstAnEmptyStoredValue) {
  const std::string report =
      "CrashLog 5.1.3\r\n\r\nE:\r\n--\r\n  2.2 Address: \r\n  2.3 Module : m\r\n";
  // A multi-line value never equals an empty stored value, while an empty search value matches it.
  EXPECT_FALSE(ReportItemEquals(report, "2.2", "a\r\nb"));
  EXPECT_TRUE(ReportItemEquals(report, "2.2", ""));
  EXPECT_TRUE(ReportItemEquals(report, "2.3", "m"));
}

TEST(LogFileTest, TooLargeLogIsRefused) {
  ScratchFolder folder{"crashreport"};
  const std::string name = folder.File("huge.clf");
  {
    // Seeking to kMaxLogFileSize and writing one byte makes a file one byte past the limit without
    // writing the bytes in between.
    std::ofstream file(name, std::ios::binary);
    file.seekp(kMaxLogFileSize);
    file.put('x');
  }
  TLogFile log;
  // The size is refused when the log is opened, before any report is parsed.
  EXPECT_THROW(log.Open(name, true), ELogFileError);
}

// Gives each test a log path, options for "setup.exe" and a warning sink that records "word:
// message" strings; the tests check these for the "Log: " prefix.
class LogStoreTest : public ::testing::Test {
 protected:
  ScratchFolder folder{"crashreport"};
  std::string name = folder.File("setup.clf");
  TCrashModuleOptions options{"setup.exe", false};
  std::vector<std::string> warnings;
  LogStoreEvents events{nullptr, nullptr, nullptr,
                        [this](const std::string& word, const std::string& message) {
                          warnings.push_back(word + ": " + message);
                        }};

  void Store(const std::string& report, const std::string& version = "26.0.0.0",
             bool duplicate = false) {
    const StoreRequest request{name, report, duplicate, version};
    // The version check runs before storing, so a report of a new version goes into a log already
    // cleared of the old one.
    ClearLogOfOtherVersion(options, request, events);
    StoreReport(options, request, events);
  }
  // Reads the log read-only, so counting never changes the file.
  int Count() {
    TLogFile log;
    log.Open(name, true);
    return log.Count();
  }
  // The names of the files the folder holds.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
      files.push_back(entry.path().filename().string());
    return files;
  }
};

TEST_F(LogStoreTest, DuplicatesByAddressModuleTypeAndMessage) {
  options.SetLogFlags({LogFlag::kNoDuplicateReports});
  // The message carries the period the stored report adds, since the comparison is on the stored
  // text.
  const ReportIdentity stored{"00401A2B", "setup.exe", "EInOutError", "Disque plein."};
  // Without a log file there is nothing to match.
  EXPECT_FALSE(IsDuplicateReport(options, name, stored)) << "no log yet";
  ReportFixture fixture;
  fixture.input.Exception.Message = "Disque plein";
  Store(BuildReportText(fixture.input).Whole);
  struct Case {
    const char* reason;
    ReportIdentity identity;
    bool duplicate;
  };
  const Case cases[] = {
      {"the same error", stored, true},
      {"another address", {"00401A2C", "setup.exe", "EInOutError", "Disque plein."}, false},
      {"another module", {"00401A2B", "gds32.dll", "EInOutError", "Disque plein."}, false},
      {"another type", {"00401A2B", "setup.exe", "EWriteError", "Disque plein."}, false},
      {"another message", {"00401A2B", "setup.exe", "EInOutError", "Disque absent."}, false},
  };
  // Only an exact match of all four fields (address, module, type, message) counts as a duplicate.
  for (const auto& c : cases)
    EXPECT_EQ(IsDuplicateReport(options, name, c.identity), c.duplicate) << c.reason;
  options.SetLogFlags({});
  EXPECT_FALSE(IsDuplicateReport(options, name, stored))
      << "without the option nothing is a duplicate";
}

TEST_F(LogStoreTest, DuplicateIsNotStored) {
  Store(ReportWith("Un"));
  // The request's duplicate flag alone keeps the report out, even without kNoDuplicateReports set.
  Store(ReportWith("Un"), "26.0.0.0", true);
  EXPECT_EQ(Count(), 1);
  Store(ReportWith("Deux"));
  EXPECT_EQ(Count(), 2);
}

TEST_F(LogStoreTest, NewVersionClearsTheLog) {
  options.SetLogFlags({LogFlag::kNewVersionClearsLog});
  const auto store = [this](const char* message, const char* version) {
    Store(ReportWith(message, version), version);
  };
  store("Un", "1.0.0.1");
  store("Deux", "1.0.0.1");
  EXPECT_EQ(Count(), 2);
  store("Trois", "1.0.0.2");
  EXPECT_EQ(Count(), 1) << "the last report named 1.0.0.1";
  store("Quatre", "");
  EXPECT_EQ(Count(), 1) << "a program without a version differs from 1.0.0.2";
  store("Cinq", "1.0.0.3");
  EXPECT_EQ(Count(), 2) << "a last report without a version leaves the log in place";
  options.SetLogFlags({});
  store("Six", "9.9.9.9");
  EXPECT_EQ(Count(), 3) << "without the option";
}

TEST_F(LogStoreTest, NewVersionClearsTheLogWithoutSavingReports) {
  Store(ReportWith("Un", "1.0.0.1"), "1.0.0.1");
  options.SetLogFlags({LogFlag::kNewVersionClearsLog});
  // With saving off, clearing still removes the old version's file while the new report is not
  // written.
  options.SetSaveLog(false);
  Store(ReportWith("Deux", "1.0.0.2"), "1.0.0.2");
  EXPECT_FALSE(FileExists(name)) << "the log of the former version is gone, nothing new stored";
  EXPECT_TRUE(warnings.empty());
}

TEST_F(LogStoreTest, VetoSendWholeLogAndFailures) {
  options.SetSendFlags({SendFlag::kSendWholeLog});
  Store(ReportWith("Un"));
  int asked = 0;
  // The veto returns false before saving; the retry callback answers true on its first call and
  // false on its second.
  events.BeforeSave = [] { return false; };
  events.RetryAfterError = [&asked] { return ++asked < 2; };
  // With kSendWholeLog the returned text is the stored log with the new report appended, even
  // though the veto keeps it out of the file.
  const auto whole = StoreReport(options, {name, ReportWith("Deux"), false, "26.0.0.0"}, events);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->find(ReportWith("Un")), 0u);
  EXPECT_NE(whole->find(ReportWith("Deux")), std::string::npos);
  EXPECT_EQ(Count(), 1) << "vetoed: the file keeps one report";

  events.BeforeSave = nullptr;
  // A path in a folder that does not exist makes every write fail, so the retry callback is asked
  // twice and the warnings reach two.
  StoreReport(options, {folder.File("missing-folder/setup.clf"), ReportWith("Trois"), false, ""},
              events);
  EXPECT_EQ(asked, 2) << "a retry was asked for, then refused";
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_TRUE(warnings[0].starts_with("Log: ")) << warnings[0];
}

#if !defined(_WIN32)
// A log that cannot be replaced (read-only) refuses the new report and keeps
// the stored ones as they were, leaving nothing beside it. Not under Wine:
// there a process of the superuser opens and replaces a read-only file.
TEST_F(LogStoreTest, ReadOnlyLogKeepsTheStoredReports) {
  Store(ReportWith("Un"));
  const std::string before = FileText(name);
  // Once the file is read-only, storing a report must fail, warn once and leave it whole.
  ASSERT_TRUE(SetFileDosAttributes(name, 0x01));
  Store(ReportWith("Deux"));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("Log: ")) << warnings[0];
  EXPECT_EQ(FileText(name), before);
  // No other file is left beside the log after the failed save.
  EXPECT_EQ(Files(), std::vector<std::string>{"setup.clf"});
}

// A full disk, as a limit on the size of the files this process writes (with
// SIGXFSZ ignored, a write beyond it fails as on a full disk): the new report
// is not stored, and the reports already stored stay as they were, where a
// log rewritten in place lost the oldest and kept a cut one.
TEST_F(LogStoreTest, FullDiskKeepsTheStoredReports) {
  // With capacity 2 a third report would push out "Un", so a failed rewrite must not lose it.
  options.SetLogCapacity(2);
  Store(ReportWith("Un"));
  Store(ReportWith("Deux"));
  const std::string before = FileText(name);
  // Runs in the death-test child: the file-size limit of half the current log and the ignored
  // SIGXFSZ stay in that process, and the exit code is the count of warnings, expected to be one.
  const auto store_on_a_full_disk = [&] {
    const auto size = static_cast<rlim_t>(before.size() / 2);
    const rlimit limit{size, size};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_IGN);
    Store(ReportWith("Trois"));
    for (const auto& warning : warnings) std::fprintf(stderr, "%s\n", warning.c_str());
    std::exit(static_cast<int>(warnings.size()));
  };
  EXPECT_EXIT(store_on_a_full_disk(), ::testing::ExitedWithCode(1), "Log: Stream write error");
  // Back in the parent, the log still holds both reports byte for byte.
  EXPECT_EQ(FileText(name), before);
  EXPECT_EQ(Files(), std::vector<std::string>{"setup.clf"});
}
#endif

}  // namespace
}  // namespace hv
