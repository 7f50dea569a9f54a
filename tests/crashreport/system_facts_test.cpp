/*
 * Checks the crash reporter's system and application facts against what Windows itself answers,
 * and the conversion of a thread CONTEXT into report registers. On 32-bit builds it also checks
 * that capturing the current context works when EBP points at no frame. The last test joins these
 * pieces. It fills a ReportInput from the real system, a caught exception and a captured context,
 * then builds the report text and stores it in a log file. It reads items back by their keys and
 * exports the log to XML, which must then open again.
 */
#include "crashreport/report/system_facts.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "base/date_time.h"
#include "base/path_text.h"
#include "base/stream_errors.h"
#include "crashreport/log/log_file.h"
#include "crashreport/report/report_text.h"
#include "crashreport/report/report_values.h"
#include "crashreport/report/win32/thread_context.h"
#include "platform/local_time.h"
#include "tests/support/scratch_folder.h"

namespace hv {
namespace {

TEST(SystemFactsTest, FactsAreTheSystemsOwn) {
  const SystemFacts facts = ReadSystemFacts();
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  // GetComputerNameA takes the buffer size in characters; for a char array sizeof gives exactly
  // that, MAX_COMPUTERNAME_LENGTH + 1, leaving room for the terminator.
  DWORD size = sizeof name;
  ASSERT_TRUE(GetComputerNameA(name, &size));
  EXPECT_EQ(facts.ComputerName, name);
  EXPECT_FALSE(facts.UserName.empty());
  EXPECT_GT(facts.TotalMemory, 0u);
  EXPECT_LE(facts.FreeMemory, facts.TotalMemory);
  ASSERT_TRUE(facts.TotalDisk.has_value()) << "the program's drive has a size";
  // TotalDisk must be present, but FreeDisk may be empty; value_or(0) then lets the check pass
  // instead of failing.
  EXPECT_LE(facts.FreeDisk.value_or(0), *facts.TotalDisk);
  EXPECT_GT(facts.UpTimeMs, 0u);
  EXPECT_NE(ProcessorText(facts), "");
  EXPECT_EQ(facts.ScreenWidth, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(facts.ScreenHeight, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_GT(facts.BitsPerPixel, 0);
  EXPECT_EQ(facts.PlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_GT(facts.BuildNumber, 0u);
  EXPECT_FALSE(facts.LanguageName.empty()) << "the default language is among the installed locales";
  EXPECT_TRUE(facts.Adapters.has_value()) << "iphlpapi.dll loads";
  TIME_ZONE_INFORMATION zone{};
  const DWORD mode = GetTimeZoneInformation(&zone);
  // Windows gives the bias as the minutes added to local time to reach UTC, so the local offset is
  // its negation. For example, Bias -60 plus DaylightBias -60 gives -120, so the expected offset
  // is +120.
  const LONG bias =
      zone.Bias + (mode == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : zone.StandardBias);
  EXPECT_NEAR(facts.UtcOffsetMinutes, -bias, 1);
}

TEST(SystemFactsTest, ApplicationFactsComeFromTheVersionResource) {
  const ApplicationFacts facts = ReadApplicationFacts();
  EXPECT_EQ(FileNamePart(facts.FileName), "crashreport_system_tests.exe");
  EXPECT_EQ(facts.Description, "crashreport_system_tests");
  // The same version string comes back as item 1.3 of the stored report in the last test.
  EXPECT_EQ(facts.Version, "26.0.0.0");
  EXPECT_FALSE(facts.Windowed) << "a console program";
}

// Each register gets its own value, so a swapped field shows up. On x64, Ax and Ip have nonzero
// upper halves, which proves they are not cut to 32 bits.
TEST(ThreadContextTest, RegistersAtTheNativeWidth) {
  CONTEXT context{};
#if defined(_WIN64)
  context.Rax = 0x1111111111111111;
  context.Rdi = 0x2222;
  context.Rbx = 0x3333;
  context.Rsi = 0x4444;
  context.Rcx = 0x5555;
  context.Rsp = 0x000000000012F000;
  context.Rdx = 0x6666;
  context.Rip = 0x00007FF612345678;
  const CpuArchitecture expected = CpuArchitecture::kX64;
#else
  context.Eax = 0x11111111;
  context.Edi = 0x2222;
  context.Ebx = 0x3333;
  context.Esi = 0x4444;
  context.Ecx = 0x5555;
  context.Esp = 0x0012F000;
  context.Edx = 0x6666;
  context.Eip = 0x00401A2B;
  const CpuArchitecture expected = CpuArchitecture::kX86;
#endif
  const TCrashRegisters registers = RegistersFromContext(context);
  EXPECT_EQ(registers.Architecture, expected);
  EXPECT_EQ(registers.Di, 0x2222u);
  EXPECT_EQ(registers.Bx, 0x3333u);
  EXPECT_EQ(registers.Si, 0x4444u);
  EXPECT_EQ(registers.Cx, 0x5555u);
  EXPECT_EQ(registers.Sp, 0x0012F000u);
  EXPECT_EQ(registers.Dx, 0x6666u);
#if defined(_WIN64)
  EXPECT_EQ(registers.Ax, 0x1111111111111111u);
  EXPECT_EQ(registers.Ip, 0x00007FF612345678u);
#else
  EXPECT_EQ(registers.Ax, 0x11111111u);
  EXPECT_EQ(registers.Ip, 0x00401A2Bu);
#endif
}

#if !defined(_WIN64)
// A C++ throw captures the thrower's registers; the program's code keeps no
// frame pointer, so EBP may hold anything at that moment.
__attribute__((noinline)) void CaptureWithoutAFrame(CONTEXT& context) {
  void* argument = &context;
  void* capture = reinterpret_cast<void*>(&CaptureOwnContext);
  // Saves EBP and sets it to 1, an address no frame lives at. It then pushes the CONTEXT pointer
  // as the one stack argument and calls CaptureOwnContext through EDX. Afterwards it drops the
  // argument and restores EBP. EAX and EDX are read-write operands and ECX is listed as clobbered
  // because the call may change them.
  asm volatile(
      "pushl %%ebp\n\t"
      "movl $1, %%ebp\n\t"  // points at no frame
      "pushl %0\n\t"
      "call *%1\n\t"
      "addl $4, %%esp\n\t"
      "popl %%ebp"
      : "+a"(argument), "+d"(capture)
      :
      : "ecx", "memory", "cc");
}

TEST(ThreadContextTest, OwnContextNeedsNoFramePointer) {
  CONTEXT context{};
  CaptureWithoutAFrame(context);
  // A recorded EBP of 1 shows the capture copied the register rather than reading its caller's
  // frame through it.
  EXPECT_EQ(context.Ebp, 1u) << "EBP as it was, not read through";
  MEMORY_BASIC_INFORMATION stack{}, here{};
  ASSERT_NE(VirtualQuery(reinterpret_cast<const void*>(context.Esp), &stack, sizeof stack), 0u);
  ASSERT_NE(VirtualQuery(&context, &here, sizeof here), 0u);
  EXPECT_EQ(stack.AllocationBase, here.AllocationBase) << "Esp on this thread's stack";
  // The stack grows downward, and the capture ran one call deeper, so its Esp lies below this
  // test's local CONTEXT.
  EXPECT_LT(context.Esp, reinterpret_cast<DWORD>(&context)) << "below this frame";
  MEMORY_BASIC_INFORMATION code{};
  ASSERT_NE(VirtualQuery(reinterpret_cast<const void*>(context.Eip), &code, sizeof code), 0u);
  EXPECT_EQ(code.AllocationBase, GetModuleHandleA(nullptr)) << "Eip in this program's code";
  EXPECT_EQ(context.ContextFlags, static_cast<DWORD>(CONTEXT_FULL));
  EXPECT_NE(context.SegCs, 0u);
}
#endif

// Builds the module entry for the running program. FileSize and LastWriteTime are filled only when
// GetFileAttributesExA succeeds; otherwise they keep their defaults.
std::unique_ptr<TCrashModuleInfo> MainModule(const ApplicationFacts& application) {
  auto module = std::make_unique<TCrashModuleInfo>();
  module->Handle = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
  module->FileName = application.FileName;
  module->Description = application.Description;
  module->Version = application.Version;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExA(application.FileName.c_str(), GetFileExInfoStandard, &data)) {
    // Joins the two 32-bit halves of the size; for example, high 1 and low 0 give 4294967296.
    module->FileSize = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    FILETIME local{};
    SYSTEMTIME time{};
    // The write time is turned into local time before being split into fields; milliseconds are
    // stored as 0.
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    FileTimeToSystemTime(&local, &time);
    module->LastWriteTime =
        DateTime{time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, 0};
  }
  return module;
}

// A whole report from the system's real facts, a real exception and a real
// register context and memory; stored, read back and exported. The text is
// printed for people to read.
TEST(SystemReportTest, CompleteReportFromTheRealSystem) {
  // Pins the decimal separator so numbers in the printed report use a point.
  ProcessFormats().decimal_separator = '.';  // as the installer sets it
  TCrashModuleOptionsEx options(ReadApplicationFacts().FileName, false);
  ReportInput input;
  input.Options = &options;
  input.Application = ReadApplicationFacts();
  input.System = ReadSystemFacts();
  input.StartTime = LocalNow();
  input.ReportTime = LocalNow();
  try {
    // Thrown and caught so the exception facts come from a real std::exception_ptr.
    throw EFCreateError("Impossible de créer le fichier \"C:\\Quorvane\\ravel.ini\".");
  } catch (...) {
    input.Exception = ExceptionFactsFrom(std::current_exception());
  }
  CONTEXT context{};
  CaptureOwnContext(context);
  const TCrashRegisters registers = RegistersFromContext(context);
  // The exception address is the captured instruction pointer, which is why item 2.2 must equal
  // its hex text below.
  input.Exception.Address = registers.Ip;
  input.Exception.ModuleName = FileNamePart(input.Application.FileName);
  input.Cpu.Registers = registers;
  input.Cpu.CodeAddress = registers.Ip;
  // Copies 16 pointer-sized words from live stack memory at Sp: 64 bytes on x86, 128 on x64. The
  // code bytes are likewise read straight from Ip.
  input.Cpu.StackBytes =
      std::string(reinterpret_cast<const char*>(registers.Sp), 16 * sizeof(void*));
  input.Cpu.CodeBytes = std::string(reinterpret_cast<const char*>(registers.Ip), kDumpCodeBytes);
  TCrashModulesList modules;
  modules.Add(MainModule(input.Application));
  input.Modules = &modules;
  // An empty call stack; the report is built without frames.
  TCrashStackList stack;
  input.CallStack = &stack;

  const std::string report = BuildReportText(input).Whole;
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fflush(stdout);

  hv::testing::ScratchFolder folder("crashreport");
  TLogFile log;
  // The report is saved and the file closed before it is opened again, so the checks below read
  // the stored file.
  log.Open(folder.File("crashreport_system_tests.clf"), false);
  log.Add(report, options.LogCapacity());
  log.Save();
  log.Close();
  log.Open(folder.File("crashreport_system_tests.clf"), true);
  ASSERT_EQ(log.Count(), 1);
  // Each key is paired with the value the test put into the input.
  EXPECT_EQ(log.ReadItem(0, "4.1"), input.System.ComputerName);
  EXPECT_EQ(log.ReadItem(0, "1.3"), "26.0.0.0");
  EXPECT_EQ(log.ReadItem(0, "2.4"), "EFCreateError");
  EXPECT_EQ(log.ReadItem(0, "2.5"), "Impossible de créer le fichier \"C:\\Quorvane\\ravel.ini\".");
  // Hex text padded to the native architecture's address width.
  EXPECT_EQ(log.ReadItem(0, "2.2"), HexText(registers.Ip, AddressDigits(kNativeArchitecture)));
  log.ExportXml(folder.File("crashreport_system_tests.xml"));
  TLogFile copy;
  // Only proves that the exported XML opens again; its content is not compared.
  EXPECT_NO_THROW(copy.Open(folder.File("crashreport_system_tests.xml"), true));
}

}  // namespace
}  // namespace hv
