// Scanning and naming the stacks of 5 threads with 40 modules loaded, as a
// report does: the main thread as the exception's thread, four workers
// waiting in a chain of routines, each with its creator's stack.
//
//   call_stack_bench [RUNS] [PROGRAM]
//
// Prints the median time of a report's call stack with a fresh modules list
// (every module entry made on first need: file facts, version, exports,
// build-time data and symbol table); with the program's own entry made
// beforehand, as the crash reporter's start-up makes it (the report path of
// a real program); and with every entry already made. Then what making the
// program's entry costs at start-up, and the part of it that grows with the
// program (build-time data and symbol table) for this program and for
// PROGRAM (by default the installer, install.exe, beside this one).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "crashreport/callstack/name_cipher.h"
#include "crashreport/callstack/win32/module_source.h"
#include "crashreport/callstack/win32/report_call_stack.h"
#include "crashreport/callstack/win32/thread_system.h"
#include "crashreport/options/password_event.h"

namespace {

constexpr int kWorkers = 4;
constexpr std::size_t kModules = 40;
HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
HANDLE ready = CreateSemaphoreA(nullptr, 0, kWorkers, nullptr);
volatile int sink = 0;

__attribute__((noipa)) void WorkerWaits() {
  ReleaseSemaphore(ready, 1, nullptr);
  WaitForSingleObject(stop, INFINITE);
  sink = 1;
}
__attribute__((noipa)) void WorkerWorks(int depth) {
  if (depth > 0)
    WorkerWorks(depth - 1);
  else
    WorkerWaits();
  sink = depth;
}
DWORD WINAPI Worker(void*) {
  WorkerWorks(8);
  return 0;
}

// System libraries to load until the process has kModules modules.
const char* const kLibraries[] = {
    "user32.dll",   "gdi32.dll",    "advapi32.dll", "shell32.dll",  "ole32.dll",   "oleaut32.dll",
    "comctl32.dll", "comdlg32.dll", "ws2_32.dll",   "wininet.dll",  "psapi.dll",   "iphlpapi.dll",
    "winmm.dll",    "shlwapi.dll",  "crypt32.dll",  "rpcrt4.dll",   "secur32.dll", "setupapi.dll",
    "imm32.dll",    "urlmon.dll",   "netapi32.dll", "dnsapi.dll",   "mpr.dll",     "userenv.dll",
    "wintrust.dll", "riched20.dll", "riched32.dll", "msimg32.dll",  "usp10.dll",   "uxtheme.dll",
    "dwmapi.dll",   "winhttp.dll",  "bcrypt.dll",   "wldap32.dll",  "mswsock.dll", "oledlg.dll",
    "wsock32.dll",  "mapi32.dll",   "msacm32.dll",  "avifil32.dll", "msvfw32.dll", "winspool.drv",
    "hid.dll",      "d3d9.dll",     "ddraw.dll",    "dsound.dll",   "dinput8.dll", "opengl32.dll"};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Making a module's entry: file facts, version, build-time data, options,
// symbol table.
double EntryCost(hv::Win32ModuleSource& source, std::uintptr_t module, int runs) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    hv::TCrashModulesList modules(&source);
    const auto start = std::chrono::steady_clock::now();
    modules.FindOrCreate(module);
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  return Median(times);
}

// The part of another program's entry that grows with the program: its
// build-time data read from the file, its symbol table placed under this
// build's password (the installer's is the same).
double SymbolDataCost(const std::string& path, int runs) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const std::optional<hv::BuildTimeData> data = hv::ReadModuleBuildTimeData(nullptr, path);
    if (!data) return -1;
    const hv::NameCipher cipher(hv::BuildSymbolPassword());
    const hv::StoredSymbolTable table(data->SymbolTable, cipher);
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  return Median(times);
}

std::string InstallerPath(const char* given) {
  if (given != nullptr) return given;
  char own[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, own, MAX_PATH);
  const std::string path = own;
  return path.substr(0, path.find_last_of('\\') + 1) + "install.exe";
}

// The median, and the fastest run: the figure least touched by whatever else
// the machine runs meanwhile.
void PrintAgainstGoal(const char* what, const std::vector<double>& times) {
  const double fastest = *std::min_element(times.begin(), times.end());
  std::printf("%-56s median %.2f ms, fastest %.2f ms (goal 20 ms: %.2fx)\n", what, Median(times),
              fastest, Median(times) / 20.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  hv::Win32ModuleSource source;
  for (const char* library : kLibraries) {
    if (source.LoadedModules().size() >= kModules) break;
    LoadLibraryA(library);
  }
  hv::Win32ThreadSystem system;
  hv::TCrashThreadsList threads(system);
  hv::TCrashThreadEntry main = hv::CurrentThreadEntry();
  main.MainThread = true;
  threads.Add(main);
  for (int i = 0; i < kWorkers; ++i) {
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, Worker, nullptr, CREATE_SUSPENDED, &id);
    hv::TCrashThreadEntry entry;
    entry.ThreadId = id;
    entry.Handle = reinterpret_cast<hv::ThreadHandle>(thread);
    threads.Add(entry);
    threads.RecordCreator(id, GetCurrentThreadId(), hv::CopyOfOwnStack(__builtin_frame_address(0)));
    ResumeThread(thread);
  }
  for (int i = 0; i < kWorkers; ++i) WaitForSingleObject(ready, INFINITE);

  const auto program = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
  hv::ExceptionThreadState state;
  state.ThreadId = GetCurrentThreadId();
  state.StackPointer = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  state.StackTop = hv::CurrentStackTop();
  std::vector<double> cold, started, warm;
  std::size_t entries = 0, groups = 0;
  hv::TCrashModulesList kept(&source);
  for (int run = 0; run < runs; ++run) {
    const auto snapshot = threads.Snapshot();
    hv::TCrashModulesList fresh(&source);
    auto start = std::chrono::steady_clock::now();
    const hv::ReportCallStack first =
        hv::BuildReportCallStack(state, *snapshot, system, fresh, hv::CallStackFlagSet(0x1F));
    cold.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    hv::TCrashModulesList at_start(&source);
    at_start.FindOrCreate(program);
    start = std::chrono::steady_clock::now();
    hv::BuildReportCallStack(state, *snapshot, system, at_start, hv::CallStackFlagSet(0x1F));
    started.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    hv::BuildReportCallStack(state, *snapshot, system, kept, hv::CallStackFlagSet(0x1F));
    start = std::chrono::steady_clock::now();
    const hv::ReportCallStack second =
        hv::BuildReportCallStack(state, *snapshot, system, kept, hv::CallStackFlagSet(0x1F));
    warm.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    entries = second.Entries.size();
    groups = second.Threads.size();
  }
  std::printf("modules loaded: %zu, threads: %zu, entries: %zu, thread groups: %zu, runs: %d\n",
              source.LoadedModules().size(), threads.Count(), entries, groups, runs);
  PrintAgainstGoal("fresh modules list (entries made on first need)", cold);
  PrintAgainstGoal("the program's entry made at start-up", started);
  PrintAgainstGoal("modules list already filled", warm);
  std::printf("median, the program's entry at start-up, this program:   %.2f ms\n",
              EntryCost(source, program, runs));
  char own[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, own, MAX_PATH);
  std::printf("median, its build-time data and symbol table:           %.2f ms\n",
              SymbolDataCost(own, runs));
  const std::string installer = InstallerPath(argc > 2 ? argv[2] : nullptr);
  std::printf("median, the same for %s: %.2f ms\n", installer.c_str(),
              SymbolDataCost(installer, runs));
  SetEvent(stop);
  return 0;
}
