// The crash reporter's rules that do not depend on the system: the
// crash-loop rule, the exception filter and the classes of system
// exceptions, the dispatch step's message rules, the hang count, start-up
// steps and the module's own failure texts.
#include <gtest/gtest.h>

#include <stdexcept>

#include "base/exception.h"
#include "crashreport/flow/crash_loop.h"
#include "crashreport/flow/exception_filter.h"
#include "crashreport/flow/internal_errors.h"
#include "crashreport/hang/hang_counter.h"
#include "crashreport/machine/cpu_architecture.h"
#include "crashreport/module/dispatch_rules.h"
#include "crashreport/module/startup_steps.h"

HV_DECLARE_EXCEPTION(ETestBase, hv::Exception);
HV_DECLARE_EXCEPTION(ETestDerived, ETestBase);

namespace hv {
namespace {

DateTime At(int minute, int second, int millisecond = 0) {
  return {2026, 3, 14, 10, minute, second, millisecond};
}

TEST(CrashLoopTest, ErrorTimesKeepTheLastCountReports) {
  std::vector<std::string> times;
  for (int i = 0; i < 12; ++i) RecordErrorTime(times, At(0, i), 10);
  ASSERT_EQ(times.size(), 10u);
  EXPECT_EQ(times.front(), "2026-03-14 10:00:02.000");
  EXPECT_EQ(ParseErrorTime(times.back()), At(0, 11));
  EXPECT_FALSE(ParseErrorTime("14/03/2026 10:00:02"));
  EXPECT_FALSE(ParseErrorTime("2026-03-14 10:00:02.000 trailing"));
}

TEST(CrashLoopTest, FiresOnTheCountWithinTheMinutes) {
  TCrashModuleOptions options("setup.exe", false);
  options.SetCrashLoopCount(10);
  options.SetCrashLoopMinutes(1);
  struct Case {
    const char* reason;
    BehaviourFlagSet behaviour;
    int reports;
    int seconds_apart;
    bool fires;
  };
  const Case cases[] = {
      {"ten reports within a minute", {BehaviourFlag::kRecordErrorTimes}, 10, 6, true},
      {"nine reports are not enough", {BehaviourFlag::kRecordErrorTimes}, 9, 1, false},
      {"ten reports spread over two minutes", {BehaviourFlag::kRecordErrorTimes}, 10, 13, false},
      {"without RecordErrorTimes (the default) never", BehaviourFlagSet(0x30), 10, 1, false},
  };
  for (const Case& c : cases) {
    options.SetBehaviourFlags(c.behaviour);
    std::vector<std::string> times;
    for (int i = 0; i < c.reports; ++i)
      RecordErrorTime(times, At(i * c.seconds_apart / 60, i * c.seconds_apart % 60), 10);
    EXPECT_EQ(CrashLoopReached(options, times), c.fires) << c.reason;
  }
  options.SetBehaviourFlags({BehaviourFlag::kRecordErrorTimes});
  std::vector<std::string> times;
  for (int i = 0; i < 9; ++i) RecordErrorTime(times, At(0, i), 10);
  std::vector<std::string> exactly = times;
  RecordErrorTime(exactly, At(1, 0), 10);
  EXPECT_TRUE(CrashLoopReached(options, exactly)) << "exactly a minute from the first to the last";
  RecordErrorTime(times, At(1, 0, 1), 10);
  EXPECT_FALSE(CrashLoopReached(options, times)) << "a minute and a millisecond";
}

TEST(ExceptionFilterTest, FirstEntryNamingTheClassOrAnAncestorWins) {
  TCrashModuleOptions options("setup.exe", false);
  options.SetFilterClasses({"EOther", "ETestBase", "ETestDerived"});
  options.SetFilterMessages({"", "Base message", "Derived message"});
  ReportedException derived;
  derived.Object = std::make_exception_ptr(ETestDerived("x"));
  auto hit = MatchExceptionFilter(options, derived);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->Message, "Base message") << "the ancestor comes first in the list";

  options.SetFilterClasses({"Exception"});
  options.SetFilterMessages({});
  ReportedException runtime;
  runtime.Object = std::make_exception_ptr(std::runtime_error("x"));
  hit = MatchExceptionFilter(options, runtime);
  ASSERT_TRUE(hit) << "every exception descends from Exception";
  EXPECT_EQ(hit->Message, "") << "no message: handled silently";

  runtime.ThreadTopLevel = true;
  EXPECT_FALSE(MatchExceptionFilter(options, runtime)) << "an exception that escaped its thread";
  runtime.ThreadTopLevel = false;
  options.SetFilterEnabled(false);
  EXPECT_FALSE(MatchExceptionFilter(options, runtime));
}

TEST(ReportedExceptionTest, SystemExceptionsAreNamedLikeTheRuntimeNamesThem) {
  ReportedException division;
  division.System = SystemException{0xC0000094, {}};
  division.Address = 0x401234;
  ExceptionFacts facts = ReportedExceptionFacts(division);
  EXPECT_EQ(facts.ClassName, "EDivByZero");
  EXPECT_EQ(ExceptionMessageText(facts, CpuArchitecture::kX86), "Division par zéro.");
  EXPECT_TRUE(ReportedExceptionInheritsFrom(division, "EIntError"));
  EXPECT_TRUE(ReportedExceptionInheritsFrom(division, "Exception"));
  EXPECT_FALSE(ReportedExceptionInheritsFrom(division, "EAccessViolation"));

  ReportedException access;
  access.System = SystemException{kAccessViolationCode, {1, 0x10}};
  access.Address = 0x401000;
  facts = ReportedExceptionFacts(access);
  EXPECT_EQ(facts.ClassName, "EAccessViolation");
  ASSERT_TRUE(facts.AccessViolation);
  EXPECT_TRUE(facts.AccessViolation->Write);
  EXPECT_EQ(facts.AccessViolation->DataAddress, 0x10u);
  EXPECT_EQ(ExceptionMessageText(facts, CpuArchitecture::kX86),
            "Violation d'accès à l'adresse 00401000. Ecriture de l'adresse 00000010.");

  ReportedException other;
  other.System = SystemException{0xE0434352, {}};
  EXPECT_EQ(ReportedExceptionFacts(other).Message, "Exception externe E0434352");
  EXPECT_TRUE(ReportedExceptionInheritsFrom(other, "EExternal"));

  ReportedException thrown;
  thrown.Object = std::make_exception_ptr(ETestDerived("Fichier absent"));
  thrown.Address = 0x401005;
  thrown.RaisedByRuntime = true;
  EXPECT_EQ(ReportedAddress(thrown), 0x401000u) << "the throwing call";
  EXPECT_EQ(ReportedExceptionFacts(thrown).ClassName, "ETestDerived");
  EXPECT_EQ(ReportedExceptionFacts(ReportedException{}).ObjectKind,
            ExceptionFacts::Kind::kNoObject);
}

TEST(DispatchRulesTest, WaitingThreadBeepsInputAwayAndDropsTheQuitMessage) {
  struct Case {
    std::uint32_t message;
    WaitingMessage expected;
  };
  const Case cases[] = {
      {0x000F /* WM_PAINT */, WaitingMessage::kDispatch},
      {0x00A0 /* WM_NCMOUSEMOVE */, WaitingMessage::kDispatch},
      {0x00A1 /* WM_NCLBUTTONDOWN */, WaitingMessage::kBeep},
      {0x00A9, WaitingMessage::kBeep},
      {0x0100 /* WM_KEYDOWN */, WaitingMessage::kBeep},
      {0x0102 /* WM_CHAR */, WaitingMessage::kBeep},
      {0x0103 /* WM_DEADCHAR */, WaitingMessage::kDispatch},
      {0x0104 /* WM_SYSKEYDOWN */, WaitingMessage::kBeep},
      {0x0106, WaitingMessage::kBeep},
      {0x0200 /* WM_MOUSEMOVE */, WaitingMessage::kDispatch},
      {0x0201 /* WM_LBUTTONDOWN */, WaitingMessage::kBeep},
      {0x0209, WaitingMessage::kBeep},
      {0x020A /* WM_MOUSEWHEEL */, WaitingMessage::kDispatch},
      {0x0012 /* WM_QUIT */, WaitingMessage::kDrop},
      {0x0113 /* WM_TIMER */, WaitingMessage::kDispatch},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyWaitingMessage(c.message), c.expected) << std::hex << c.message;
  EXPECT_TRUE(IsSafeCallMessage("[SafeCall Exception]: Erreur"));
  EXPECT_FALSE(IsSafeCallMessage("Erreur [SafeCall Exception]: "));
}

TEST(HangCounterTest, ReportsOncePerFullTimeout) {
  HangCounter counter(1);
  int reports = 0;
  for (int probe = 0; probe < 19; ++probe) reports += counter.Unanswered() ? 1 : 0;
  EXPECT_EQ(reports, 0) << "950 ms";
  EXPECT_TRUE(counter.Unanswered()) << "1000 ms";
  for (int probe = 0; probe < 19; ++probe) reports += counter.Unanswered() ? 1 : 0;
  EXPECT_EQ(reports, 0) << "counting started again";
  EXPECT_TRUE(counter.Unanswered()) << "another full timeout";
  for (int probe = 0; probe < 10; ++probe) counter.Unanswered();
  counter.Answered();
  EXPECT_EQ(counter.UnansweredMilliseconds(), 0u) << "an answer resets the count";
}

TEST(StartupStepsTest, FailureBeforeTheHandlerStopsWithTheCriticalText) {
  std::string stopped, section, message;
  StartupFailureHandling handling;
  handling.Stop = [&](const std::string& text) { stopped = text; };
  handling.InternalError = [&](const std::string& s, const std::string& m) {
    section = s;
    message = m;
  };
  const StartupStep failing{"CrashHook.Init", 0x00401A2B,
                            [] { throw Exception("Plus de mémoire"); }};
  EXPECT_FALSE(RunStartupStep(failing, handling));
  EXPECT_EQ(stopped, "Critical error at: \"CrashHook.Init\"\r\nError: \"Plus de mémoire\".");
  const StartupStep silent{"CrashCore.Init", 0, [] { throw 42; }};
  RunStartupStep(silent, handling);
  EXPECT_EQ(stopped, "General internal error.");

  handling.HandlerInstalled = [] { return true; };
  stopped.clear();
  EXPECT_FALSE(RunStartupStep(failing, handling));
  EXPECT_EQ(stopped, "") << "abandoned without a message";
  EXPECT_EQ(section, "CrashHook.Init (Address: 00401A2B)");
  EXPECT_EQ(message, "Plus de mémoire");
  EXPECT_TRUE(RunStartupStep({"CrashLog.Init", 0, [] {}}, handling));
}

// "CrashLog.Init" installs the handler as its first action: a failure after
// that, in the same step, is the handler's, and silent.
TEST(StartupStepsTest, FailureAfterTheStepInstalledTheHandlerIsSilent) {
  bool installed = false;
  std::string stopped, section;
  StartupFailureHandling handling;
  handling.HandlerInstalled = [&] { return installed; };
  handling.Stop = [&](const std::string& text) { stopped = text; };
  handling.InternalError = [&](const std::string& s, const std::string&) { section = s; };
  const StartupStep step{"CrashLog.Init", 0x00402000, [&] {
                           installed = true;
                           throw Exception("Plus de mémoire");
                         }};
  EXPECT_FALSE(RunStartupStep(step, handling));
  EXPECT_EQ(stopped, "") << "no critical-error box";
  EXPECT_EQ(section, "CrashLog.Init (Address: 00402000)");
}

TEST(InternalErrorsTest, TextsOfWarningsAndErrors) {
  EXPECT_EQ(InternalWarningText(TCrashLogErrorCode::ceLogError, 0x401000, "Log: disque plein"),
            "[WARNING] - Code: ceLogError - Address: 00401000 - Message: \"Log: disque plein\"");
  EXPECT_EQ(InternalErrorText(StageSectionText(705), 0x401000, "Erreur"),
            "[ERROR] - Section: StageCode = 705 - Address: 00401000 - Message: \"Erreur\"");
}

}  // namespace
}  // namespace hv
