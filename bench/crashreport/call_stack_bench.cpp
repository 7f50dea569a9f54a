// Scanning and naming the stacks of 5 threads with 40 modules loaded, as a
// report does: the main thread as the exception's thread, four workers
// waiting in a chain of routines, each with its creator's stack.
//
//   call_stack_bench [RUNS]
//
// Prints the median time of a report's call stack with a fresh modules list
// (every module entry made on first need: file facts, version, exports,
// build-time data and symbol table) and with the entries already made.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "crashreport/win32/module_source.h"
#include "crashreport/win32/report_call_stack.h"
#include "crashreport/win32/thread_system.h"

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
  if (depth > 0) WorkerWorks(depth - 1);
  else WorkerWaits();
  sink = depth;
}
DWORD WINAPI Worker(void*) {
  WorkerWorks(8);
  return 0;
}

// System libraries to load until the process has kModules modules.
const char* const kLibraries[] = {
    "user32.dll",   "gdi32.dll",    "advapi32.dll", "shell32.dll",  "ole32.dll",    "oleaut32.dll",
    "comctl32.dll", "comdlg32.dll", "ws2_32.dll",   "wininet.dll",  "psapi.dll",    "iphlpapi.dll",
    "winmm.dll",    "shlwapi.dll",  "crypt32.dll",  "rpcrt4.dll",   "secur32.dll",  "setupapi.dll",
    "imm32.dll",    "urlmon.dll",   "netapi32.dll", "dnsapi.dll",   "mpr.dll",      "userenv.dll",
    "wintrust.dll", "riched20.dll", "riched32.dll", "msimg32.dll",  "usp10.dll",    "uxtheme.dll",
    "dwmapi.dll",   "winhttp.dll",  "bcrypt.dll",   "wldap32.dll",  "mswsock.dll",  "oledlg.dll",
    "wsock32.dll",  "mapi32.dll",   "msacm32.dll",  "avifil32.dll", "msvfw32.dll",  "winspool.drv",
    "hid.dll",      "d3d9.dll",     "ddraw.dll",    "dsound.dll",   "dinput8.dll",  "opengl32.dll"};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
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

  hv::ExceptionThreadState state;
  state.ThreadId = GetCurrentThreadId();
  state.StackPointer = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  state.StackTop = hv::CurrentStackTop();
  std::vector<double> cold, warm;
  std::size_t entries = 0, groups = 0;
  hv::TCrashModulesList kept(&source);
  for (int run = 0; run < runs; ++run) {
    const auto snapshot = threads.Snapshot();
    hv::TCrashModulesList fresh(&source);
    auto start = std::chrono::steady_clock::now();
    const hv::ReportCallStack first = hv::BuildReportCallStack(state, *snapshot, system, fresh, 0x1F);
    cold.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    hv::BuildReportCallStack(state, *snapshot, system, kept, 0x1F);
    start = std::chrono::steady_clock::now();
    const hv::ReportCallStack second = hv::BuildReportCallStack(state, *snapshot, system, kept, 0x1F);
    warm.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    entries = second.Entries.size();
    groups = second.Threads.size();
  }
  std::printf("modules loaded: %zu, threads: %zu, entries: %zu, thread groups: %zu, runs: %d\n",
              source.LoadedModules().size(), threads.Count(), entries, groups, runs);
  std::printf("median, fresh modules list (entries made on first need): %.2f ms (goal 20 ms: %.2fx)\n",
              Median(cold), Median(cold) / 20.0);
  std::printf("median, modules list already filled:                     %.2f ms (goal 20 ms: %.2fx)\n",
              Median(warm), Median(warm) / 20.0);
  SetEvent(stop);
  return 0;
}
