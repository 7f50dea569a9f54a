// The crash reporter in a real program under Wine: crash_subject fails in
// one known way per mode, from a folder of the case's own (its log file
// lands beside it), and is watched from outside: its windows, its exit
// code, what it prints and the reports in its log file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>

#include "base/ansi_string.h"
#include "crashreport/callstack/build_time_data.h"
#include "crashreport/log/log_file.h"
#include "crashreport/report/report_layout.h"
#include "tests/support/scratch_folder.h"
#include "tests/wizard/window_driver.h"

namespace hv::testing {
namespace {

using namespace std::chrono_literals;

constexpr char kSubjectTitle[] = "Crash subject";
constexpr char kReportCaption[] = "Error.";
constexpr char kMessage[] = "Fichier de configuration absent.";
constexpr UINT kGoOn = WM_APP + 1;
// The build signs its programs (the test presets do, with a test certificate).
constexpr bool kProgramsSigned = HV_PROGRAMS_SIGNED;

// Line numbers of the "MARK:" comments of the subject's source.
int MarkedLine(const std::string& mark) {
  std::ifstream source(std::string(HV_CRASH_FLOW_SOURCES) + "/crash_subject.cpp");
  EXPECT_TRUE(source.good());
  int number = 0;
  for (std::string line; std::getline(source, line);) {
    ++number;
    if (line.find("// MARK:" + mark) != std::string::npos) return number;
  }
  ADD_FAILURE() << "no mark " << mark;
  return -1;
}

// The rows of a report's call-stack table, each split into its cells.
std::vector<std::vector<std::string>> CallStackRows(const std::string& report) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(report.substr(report.find("Call Stack Information:")));
  for (std::string line; std::getline(lines, line) && line.rfind("Modules Information", 0) != 0;) {
    if (line.rfind("|", 0) != 0 || line.rfind("|-", 0) == 0) continue;
    std::vector<std::string> cells;
    std::istringstream parts(line.substr(1));
    for (std::string cell; std::getline(parts, cell, '|');) cells.push_back(Trim(cell));
    if (cells.size() >= 6) rows.push_back(cells);
  }
  return rows;
}

// The report names the routine at its marked line, in the subject's source.
bool NamesRoutine(const std::string& report, const std::string& routine, const std::string& mark) {
  const std::string line = std::to_string(MarkedLine(mark));
  for (const auto& row : CallStackRows(report)) {
    if (row[2] == "crash_subject.cpp" && row[4] == routine && row[5].rfind(line, 0) == 0)
      return true;
  }
  return false;
}

struct BoxSearch {
  DWORD Pid;
  const std::string& Caption;
  HWND Found = nullptr;
};

BOOL CALLBACK MatchBox(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<BoxSearch*>(parameter);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  char name[64] = {};
  ::GetClassNameA(window, name, sizeof name);
  if (owner != search->Pid || !::IsWindowVisible(window) || std::string(name) != "#32770" ||
      WindowText(window) != search->Caption) {
    return TRUE;
  }
  search->Found = window;
  return FALSE;
}

class CrashFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        ::CopyFileA((ProgramFolder() + "\\crash_subject.exe").c_str(), Subject().c_str(), FALSE));
  }

  std::string Subject() const { return folder_.File("crash_subject.exe"); }

  void Start(const std::string& mode) {
    program_ = std::make_unique<ProgramUnderTest>(Subject(), mode, folder_.Path());
  }
  DWORD Pid() const { return program_->ProcessId(); }
  std::optional<DWORD> ExitCode(std::chrono::milliseconds limit = 60s) {
    return program_->WaitForExit(limit);
  }
  bool Printed(const std::string& text, std::chrono::milliseconds limit = 30s) {
    return WaitUntil([&] { return program_->Output().find(text) != std::string::npos; }, limit);
  }

  // A message box of the subject with this caption, and its text.
  HWND WaitForBox(const std::string& caption) {
    BoxSearch search{Pid(), caption};
    WaitUntil(
        [&] {
          ::EnumWindows(MatchBox, reinterpret_cast<LPARAM>(&search));
          return search.Found != nullptr;
        },
        60s);
    return search.Found;
  }
  static std::string BoxText(HWND box) {
    for (HWND text : FindControls(box, "Static"))
      if (!WindowText(text).empty()) return WindowText(text);
    return "";
  }
  static void Close(HWND box) { Click(FindControl(box, "Button", "OK")); }
  // The report box shows the message; closed, the program goes on.
  void ExpectReportBox(const std::string& message = kMessage) {
    HWND box = WaitForBox(kReportCaption);
    ASSERT_NE(box, nullptr) << program_->Output();
    EXPECT_EQ(BoxText(box), message);
    Close(box);
  }
  void GoOn() {
    HWND window = WaitForTopWindow(Pid(), kSubjectTitle);
    ASSERT_NE(window, nullptr);
    ::PostMessageA(window, kGoOn, 0, 0);
  }

  std::vector<std::string> Reports() {
    TLogFile log;
    log.Open(folder_.File("crash_subject.clf"), true);
    return log.Reports();
  }
  std::string Item(const std::string& report, const char* key) { return ReportItem(report, key); }

  ScratchFolder folder_{"crashflow"};
  std::unique_ptr<ProgramUnderTest> program_;
};

TEST_F(CrashFlow, CaughtExceptionIsNotReported) {
  Start("caught");
  ASSERT_TRUE(Printed("CAUGHT Fichier de configuration absent"));
  GoOn();
  EXPECT_EQ(ExitCode(), 0u);
  EXPECT_EQ(FindTopWindow(Pid(), kReportCaption), nullptr) << "no report box";
  EXPECT_FALSE(::GetFileAttributesA(folder_.File("crash_subject.clf").c_str()) !=
               INVALID_FILE_ATTRIBUTES)
      << "no log";
}

TEST_F(CrashFlow, EscapingAWindowHandlerIsReportedOnceAndTheProgramGoesOn) {
  Start("window");
  ExpectReportBox();
  GoOn();
  ASSERT_EQ(ExitCode(), 0u) << program_->Output();
  EXPECT_NE(program_->Output().find("GOING ON"), std::string::npos);
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(Item(reports[0], "2.4"), "ESubjectFailure");
  EXPECT_EQ(Item(reports[0], "2.5"), kMessage);
  EXPECT_EQ(Item(reports[0], "2.3"), "crash_subject.exe");
  EXPECT_EQ(Item(reports[0], "3.1"), "HvWindow") << "the subject's window was in front";
  EXPECT_TRUE(NamesRoutine(reports[0], "ThrowConfigurationMissing", "throws")) << reports[0];
  EXPECT_TRUE(NamesRoutine(reports[0], "ReadConfiguration", "calls-thrower")) << reports[0];
  EXPECT_NE(reports[0].find("| Exception Thread: ID="), std::string::npos);
  EXPECT_NE(reports[0].find("kernel32.dll"), std::string::npos) << "the modules section";
}

// Signing puts the certificate table after the build-time data: the module
// finds the data through the program's headers, whether the signature
// holds one signer or a second one nested in the first.
class SignedSubject : public CrashFlow, public ::testing::WithParamInterface<const char*> {};

TEST_P(SignedSubject, ReportsWithTheRoutinesNames) {
  ASSERT_TRUE(kProgramsSigned) << "the test presets sign their programs; this build does not";
  ASSERT_TRUE(::CopyFileA((ProgramFolder() + "\\" + GetParam()).c_str(), Subject().c_str(), FALSE));
  std::ifstream file(Subject(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_LT(EndOfModuleData(std::string_view(bytes).substr(0, kImageHeadersBytes), bytes.size()),
            bytes.size())
      << "the subject carries a signature";
  Start("window");
  ExpectReportBox();
  GoOn();
  ASSERT_EQ(ExitCode(), 0u) << program_->Output();
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(NamesRoutine(reports[0], "ThrowConfigurationMissing", "throws")) << reports[0];
}

INSTANTIATE_TEST_SUITE_P(CrashFlow, SignedSubject,
                         ::testing::Values("crash_subject.exe", "crash_subject_nested.exe"));

TEST_F(CrashFlow, FailureWhileTheReportShowsIsNotReportedAgain) {
  Start("nested");
  HWND box = WaitForBox(kReportCaption);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(Printed("SECOND FAILURE RAISED"))
      << "handled by the waiting thread while the box shows";
  Close(box);
  GoOn();
  ASSERT_EQ(ExitCode(), 0u);
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(Item(reports[0], "2.5"), kMessage);
}

TEST_F(CrashFlow, FilterEntryWithAMessageShowsOnlyIt) {
  Start("filter-message");
  HWND box = WaitForBox("Information.");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(BoxText(box), "Merci de vérifier l'installation.");
  Close(box);
  GoOn();
  EXPECT_EQ(ExitCode(), 0u);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(CrashFlow, FilterEntryWithoutAMessageMakesTheExceptionDisappear) {
  Start("filter-silent");
  ASSERT_TRUE(Printed("FAILING"));
  GoOn();
  EXPECT_EQ(ExitCode(), 0u);
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(program_->Output().find("Error"), std::string::npos);
}

TEST_F(CrashFlow, ReceiverThatCancelsLeavesTheFrameworksOwnBox) {
  Start("cancel");
  HWND box = WaitForBox(kSubjectTitle);
  ASSERT_NE(box, nullptr) << "titled with the application's title";
  EXPECT_EQ(BoxText(box), kMessage);
  Close(box);
  GoOn();
  EXPECT_EQ(ExitCode(), 0u);
  EXPECT_TRUE(Reports().empty());
}

struct EndCase {
  const char* mode;
  DWORD exit_code;
  const char* printed;  // after the report, by the program that goes on
  const char* type;
  const char* routine;
  const char* mark;
};

// ctest's list names a case by its mode, not by its bytes.
void PrintTo(const EndCase& c, std::ostream* out) {
  *out << c.mode;
}

class CrashFlowEnds : public CrashFlow, public ::testing::WithParamInterface<EndCase> {};

TEST_P(CrashFlowEnds, OneReportWithTheFailingThreadsStackThenTheDocumentedEnd) {
  const EndCase& c = GetParam();
  Start(c.mode);
  HWND box = WaitForBox(kReportCaption);
  ASSERT_NE(box, nullptr) << program_->Output();
  Close(box);
  const std::optional<DWORD> code = ExitCode();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, c.exit_code) << program_->Output();
  if (*c.printed != '\0') {
    EXPECT_NE(program_->Output().find(c.printed), std::string::npos) << program_->Output();
  }
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(Item(reports[0], "2.4"), c.type);
  EXPECT_TRUE(NamesRoutine(reports[0], c.routine, c.mark)) << reports[0];
  const std::string call_stack = reports[0].substr(reports[0].find("Call Stack Information:"));
  const std::size_t first_group = call_stack.find(" Thread: ID=");
  ASSERT_NE(first_group, std::string::npos);
  EXPECT_EQ(call_stack.substr(first_group - 11, 11), "| Exception")
      << "the failing thread's group comes first";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CrashFlowEnds,
    ::testing::Values(
        // A thread's exception ends the thread; the program goes on.
        EndCase{"thread", 0, "THREAD ENDED 1", "ESubjectFailure", "ThrowConfigurationMissing",
                "throws"},
        EndCase{"stdthread", 0, "THREAD JOINED", "ESubjectFailure", "ReadConfiguration",
                "calls-thrower"},
        // The main thread's ends the process with exit code 1.
        EndCase{"uncaught", 1, "", "ESubjectFailure", "ThrowConfigurationMissing", "throws"},
        EndCase{"access", 1, "", "EAccessViolation", "WriteNowhere", "access-violation"},
        EndCase{"divide", 1, "", "EDivByZero", "Divide", "divide"},
        EndCase{"overflow", 1, "", "EStackOverflow", "Recurse", "recurse"}),
    [](const ::testing::TestParamInfo<EndCase>& param) { return std::string(param.param.mode); });

// An OS fault inside a window handler goes the way of a C++ failure: the
// handler's frames unwind (their destructors run), one report names the
// fault where it happened, and the window still answers.
struct FaultCase {
  const char* mode;
  const char* type;
  const char* routine;
  const char* mark;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.mode;
}

class FaultInAHandler : public CrashFlow, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultInAHandler, IsReportedAndTheWindowStillAnswers) {
  const FaultCase& c = GetParam();
  Start(c.mode);
  HWND box = WaitForBox(kReportCaption);
  ASSERT_NE(box, nullptr) << program_->Output();
  Close(box);
  GoOn();
  ASSERT_EQ(ExitCode(), 0u) << program_->Output();
  EXPECT_NE(program_->Output().find("GOING ON"), std::string::npos)
      << "the window answered after the report";
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(Item(reports[0], "2.4"), c.type);
  EXPECT_TRUE(NamesRoutine(reports[0], c.routine, c.mark)) << reports[0];
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultInAHandler,
                         ::testing::Values(FaultCase{"window-access", "EAccessViolation",
                                                     "WriteNowhere", "access-violation"},
                                           FaultCase{"window-divide", "EDivByZero", "Divide",
                                                     "divide"}),
                         [](const ::testing::TestParamInfo<FaultCase>& param) {
                           std::string name = param.param.mode;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST_F(CrashFlow, AFaultInAHandlerRunsTheDestructorsOfTheFramesItLeaves) {
  Start("window-access");
  ASSERT_TRUE(Printed("UNWOUND")) << program_->Output();
  HWND box = WaitForBox(kReportCaption);
  ASSERT_NE(box, nullptr) << program_->Output();
  Close(box);
  GoOn();
  EXPECT_EQ(ExitCode(), 0u);
}

// A failure on the report thread (here the dialog faults as it shows) never
// hangs the program: the report is stored without the dialog, and the
// program goes on.
TEST_F(CrashFlow, AFaultingDialogEndsInAStoredReportAndTheProgramGoesOn) {
  Start("dialog-fault");
  ASSERT_TRUE(WaitUntil([&] { return Reports().size() == 1; }, 60s)) << program_->Output();
  GoOn();
  ASSERT_EQ(ExitCode(), 0u) << "the window still answers: " << program_->Output();
  EXPECT_EQ(Item(Reports()[0], "2.4"), "ESubjectFailure");
}

// The main thread fails while its report is open (a receiver faults on it):
// the open report is stored, then the program ends as for any failure of
// its main thread.
TEST_F(CrashFlow, AFaultOnTheWaitingMainThreadStoresTheOpenReportThenEnds) {
  Start("receiver-fault");
  const std::optional<DWORD> code = ExitCode();
  ASSERT_TRUE(code.has_value()) << "no hang: " << program_->Output();
  EXPECT_EQ(*code, 1u);
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(Item(reports[0], "2.4"), "ESubjectFailure");
}

// The thread headings of a report: the program's threads by their classes
// (the name the program gave a thread, else the runtime's thread class),
// the others as the options say, and never the crash reporter's own.
TEST_F(CrashFlow, ThreadsAreListedByTheirClassesAndNoneOfTheReportersOwn) {
  Start("threads");
  ASSERT_TRUE(Printed("THREADS ")) << program_->Output();
  HWND box = WaitForBox(kReportCaption);
  ASSERT_NE(box, nullptr) << program_->Output();
  Close(box);
  GoOn();
  ASSERT_EQ(ExitCode(), 0u) << program_->Output();
  std::istringstream said(program_->Output().substr(program_->Output().find("THREADS ")));
  std::string word, named, unnamed, raw, own;
  said >> word >> named >> unnamed >> raw >> own;
  const auto id = [](const std::string& pair) { return pair.substr(pair.find('=') + 1); };
  const std::string report = Reports().at(0);
  const auto heading = [&](const std::string& thread) {
    const std::size_t at = report.find("ID=" + id(thread) + ";");
    return at == std::string::npos ? std::string() : report.substr(at, report.find('\n', at) - at);
  };
  EXPECT_NE(heading(named).find("Class=TSubjectWorker"), std::string::npos) << report;
  EXPECT_NE(heading(unnamed).find("Class=std::thread"), std::string::npos) << report;
  EXPECT_EQ(heading(raw), "") << "OtherThreadStacks is off in this mode";
  EXPECT_EQ(heading(own), "") << "the crash reporter's own thread";
}

TEST_F(CrashFlow, TenReportsWithinAMinuteEndTheProgram) {
  Start("crashloop");
  const std::optional<DWORD> code = ExitCode();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1u);
  EXPECT_NE(program_->Output().find("REPORT 10"), std::string::npos) << program_->Output();
  EXPECT_EQ(program_->Output().find("REPORT 11"), std::string::npos) << "ended after the tenth";
  EXPECT_EQ(Reports().size(), 10u);
}

TEST_F(CrashFlow, RestartStartsTheProgramAgainWithItsParameters) {
  Start("restart");
  const std::optional<DWORD> code = ExitCode();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1u);
  const std::string answer = folder_.File("second.txt");
  ASSERT_TRUE(WaitUntil(
      [&] { return ::GetFileAttributesA(answer.c_str()) != INVALID_FILE_ATTRIBUTES; }, 30s));
  std::string text;
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::ifstream file(answer, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        text = content.str();
        return text.find("restart\n") != std::string::npos;
      },
      10s));
  EXPECT_EQ(text, folder_.Path() + "\nrestart\n")
      << "in the start-up folder, with the same parameters";
  EXPECT_EQ(Reports().size(), 1u);
}

// Seconds of the day of a report's date (item 2.1, "Sun, 13 Dec 2026 05:31:43 +0000").
int SecondOfDay(const std::string& date) {
  const std::size_t at = date.find(':');
  if (at == std::string::npos || at < 2) return -1;
  return std::stoi(date.substr(at - 2, 2)) * 3600 + std::stoi(date.substr(at + 1, 2)) * 60 +
         std::stoi(date.substr(at + 4, 2));
}

TEST_F(CrashFlow, BlockedMainThreadIsReportedOncePerTimeout) {
  Start("hang");  // HangTimeoutSecs 2; the main thread stays blocked until two reports are stored
  ASSERT_TRUE(Printed("UNBLOCKED", 60s)) << program_->Output();
  GoOn();
  EXPECT_EQ(ExitCode(), 0u);
  const auto reports = Reports();
  ASSERT_GE(reports.size(), 2u);
  for (const std::string& report : reports) {
    EXPECT_EQ(Item(report, "2.4"), "EFrozenApplication");
    EXPECT_EQ(Item(report, "2.5"), "The application seems to be frozen.");
    EXPECT_TRUE(NamesRoutine(report, "BlockMainThread", "blocked")) << report;
    EXPECT_NE(report.find("[Main]"), std::string::npos) << "reported as the main thread's";
  }
  EXPECT_GE(SecondOfDay(Item(reports[1], "2.1")) - SecondOfDay(Item(reports[0], "2.1")), 2)
      << "the second after another full timeout";
}

TEST_F(CrashFlow, HooksAreUndoneAtShutdown) {
  Start("restore");
  ASSERT_EQ(ExitCode(), 0u);
  EXPECT_NE(program_->Output().find("PATCHED yes yes"), std::string::npos) << program_->Output();
  EXPECT_NE(program_->Output().find("RESTORED yes yes"), std::string::npos) << program_->Output();
}

TEST_F(CrashFlow, HooksKeepTheLastErrorCode) {
  Start("lasterror");
  ASSERT_EQ(ExitCode(), 0u);
  EXPECT_NE(program_->Output().find("LASTERROR same"), std::string::npos) << program_->Output();
}

}  // namespace
}  // namespace hv::testing
