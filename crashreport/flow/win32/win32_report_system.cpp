/*
 * Implements ReportSystem on Windows by passing work to the thread list, thread system and module
 * list it was given, and to Win32 calls. The exception thread's stack is read either from the
 * request's stack copy or from the live stack. Threads chosen by the behaviour flags are paused
 * into paused_, and ResumePausedThreads clears that vector to resume them. ReadFacts gathers
 * application, system, window, module and CPU-dump facts into the ReportInput. Internal messages
 * go to the debugger output and to a journal beside the log named by the options held since
 * construction.
 */
#include "crashreport/flow/win32/win32_report_system.h"

#include <algorithm>
#include <utility>

#include "base/path_text.h"
#include "crashreport/callstack/win32/process_memory.h"
#include "crashreport/callstack/win32/report_call_stack.h"
#include "crashreport/delivery/win32/clipboard.h"
#include "crashreport/flow/win32/main_window.h"
#include "crashreport/log/internal_journal.h"
#include "crashreport/log/log_file_name.h"
#include "crashreport/options/module_options.h"
#include "platform/windows/scoped_handle.h"

namespace hv {
namespace {

// What the system recorded as the module's file name, without folders.
std::string RecordedFileName(std::uintptr_t module) {
  char path[MAX_PATH] = {};
  // GetModuleFileNameA returns the number of characters copied; a failure returns 0 and gives an
  // empty name.
  const DWORD length = GetModuleFileNameA(reinterpret_cast<HMODULE>(module), path, MAX_PATH);
  return FileNamePart(std::string(path, length));
}

std::optional<std::string> ReadBytes(std::uint64_t address, std::size_t size) {
  std::string bytes(size, '\0');
  // An address of 0, or memory that cannot be read, gives nullopt, so that part of the dump is
  // left out.
  if (address == 0 || !ProcessMemory().Read(address, bytes.data(), size)) return std::nullopt;
  return bytes;
}

bool Paused(const TCrashThreadEntry& thread, BehaviourFlagSet flags) {
  // A thread counts as the runtime's when it is the main thread or has a thread object.
  const bool runtime_thread = thread.MainThread || thread.ThreadObject != nullptr;
  if (runtime_thread && flags.Has(BehaviourFlag::kPauseRuntimeThreads)) {
    // For example, with both kPauseRuntimeThreads and kKeepMainThreadRunning set, the main thread
    // keeps running while other runtime threads are paused.
    return !(thread.MainThread && flags.Has(BehaviourFlag::kKeepMainThreadRunning));
  }
  // Without kPauseRuntimeThreads a runtime thread is never paused; other threads are paused only
  // with kPauseOtherThreads.
  return !runtime_thread && flags.Has(BehaviourFlag::kPauseOtherThreads);
}

}  // namespace

Win32ReportSystem::Win32ReportSystem(TCrashThreadsList& threads, Win32ThreadSystem& thread_system,
                                     TCrashModulesList& modules,
                                     const TCrashModuleOptions& program_options)
    : threads_(threads),
      thread_system_(thread_system),
      modules_(modules),
      journal_options_(program_options.ModuleFileName(), false),
      computer_name_(ReadSystemFacts().ComputerName) {
  journal_options_.Assign(&program_options);
}

DateTime Win32ReportSystem::Now() {
  SYSTEMTIME time{};
  GetLocalTime(&time);
  return {time.wYear,   time.wMonth,  time.wDay,         time.wHour,
          time.wMinute, time.wSecond, time.wMilliseconds};
}

std::unique_ptr<TCrashThreadsSnapshot> Win32ReportSystem::SnapshotThreads() {
  return threads_.Snapshot();
}

std::uintptr_t Win32ReportSystem::MainModule() {
  return reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
}

void Win32ReportSystem::ScanExceptionThread(const ReportRequest& request, std::uint64_t address,
                                            const TCrashThreadsSnapshot& threads,
                                            ReportCallStack& into) {
  ExceptionThreadState state;
  state.ThreadId = request.Params.ThreadId;
  // An address of 0 leaves ExceptionAddress unset.
  if (address != 0) state.ExceptionAddress = static_cast<std::uintptr_t>(address);
  if (!request.StackCopy.empty()) {
    // The scanner walks the copy's own buffer: its start and end bound the range read, and the
    // request must outlive the scan.
    state.StackPointer = reinterpret_cast<std::uintptr_t>(request.StackCopy.data());
    state.StackTop = state.StackPointer + request.StackCopy.size();
  } else {
    state.StackPointer = static_cast<std::uintptr_t>(request.Params.StackPointer);
    state.StackTop = static_cast<std::uintptr_t>(request.Params.StackTop);
  }
  AppendExceptionThreadStack(state, threads, thread_system_, modules_, into);
}

void Win32ReportSystem::ScanOtherThreads(std::uint32_t exception_thread,
                                         const TCrashThreadsSnapshot& threads,
                                         CallStackFlagSet call_stack_flags, ReportCallStack& into) {
  AppendOtherThreadStacks(exception_thread, threads, thread_system_, modules_, call_stack_flags,
                          into);
}

void Win32ReportSystem::PauseThreads(const TCrashThreadsSnapshot& threads,
                                     BehaviourFlagSet behaviour_flags,
                                     std::uint32_t exception_thread) {
  const DWORD current = GetCurrentThreadId();
  for (const TCrashThreadEntry& thread : threads.Entries()) {
    // The calling thread is never paused, since suspending itself would stop the report. The
    // exception's thread is also skipped, as are entries without a handle.
    if (thread.ThreadId == current || thread.ThreadId == exception_thread || thread.Handle == 0)
      continue;
    if (!Paused(thread, behaviour_flags)) continue;
    // The duplicated handle is owned by ScopedKernelHandle. Only a pause that succeeded is kept.
    win32::ScopedPausedThread paused = win32::PauseThread(win32::ScopedKernelHandle(
        reinterpret_cast<HANDLE>(thread_system_.Duplicate(thread.Handle))));
    if (paused) paused_.push_back(std::move(paused));
  }
}

void Win32ReportSystem::ResumePausedThreads() {
  // Clearing the vector destroys each ScopedPausedThread, and that is what resumes the threads.
  paused_.clear();
}

void Win32ReportSystem::ReadFacts(const ReportRequest& request, ReportInput& input) {
  input.Application = ReadApplicationFacts();
  input.System = ReadSystemFacts();
  const ForegroundFacts foreground = ReadForegroundFacts();
  input.Controls.FormClass = foreground.ClassName;
  input.Controls.FormText = foreground.Text;
  input.Controls.ControlClass = request.Params.FocusedClass;
  input.Controls.ControlText = request.Params.FocusedText;

  const std::uint64_t address = input.Exception.Address;
  // When no module is found, ModuleName keeps its value and InModule is false.
  const TCrashModuleInfo* module = modules_.FindOrCreateForAddress(address);
  if (module != nullptr) input.Exception.ModuleName = FileNamePart(module->FileName);
  if (input.Exception.AccessViolation) {
    AccessViolationFacts& access = *input.Exception.AccessViolation;
    access.InModule = module != nullptr;
    if (module != nullptr) {
      // The recorded name and the long name are both reduced to the file part.
      access.ModuleFileName = RecordedFileName(module->Handle);
      access.ModuleLongFileName = FileNamePart(module->FileName);
    }
  }

  CpuSnapshot& cpu = input.Cpu;
  cpu.Registers = request.Params.Context;
  cpu.CodeAddress = address;
  // This is kDumpLines pointer-sized entries; if kDumpLines were 16, a 64-bit build would take 128
  // bytes.
  const std::size_t stack_bytes = kDumpLines * sizeof(void*);
  if (!request.StackCopy.empty()) {
    // A copy shorter than the dump leaves StackBytes unset rather than partly filled.
    if (request.StackCopy.size() >= stack_bytes)
      cpu.StackBytes = request.StackCopy.substr(0, stack_bytes);
  } else {
    cpu.StackBytes = ReadBytes(request.Params.StackPointer, stack_bytes);
  }
  cpu.CodeBytes = ReadBytes(address, kDumpCodeBytes);
}

std::string Win32ReportSystem::LogFileName(const TCrashModuleOptions& options, bool for_reading) {
  return hv::LogFileName(options, computer_name_, for_reading);
}

void Win32ReportSystem::ShowFilterMessage(const std::string& caption, const std::string& text) {
  // The box has no owner window, so it does not wait on any window of the program.
  MessageBoxA(nullptr, text.c_str(), caption.c_str(),
              MB_OK | MB_ICONINFORMATION | MB_TOPMOST | MB_TASKMODAL | MB_SERVICE_NOTIFICATION);
}

void Win32ReportSystem::ShowErrorBox(const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), "Error.",
              MB_OK | MB_ICONERROR | MB_TOPMOST | MB_TASKMODAL | MB_SERVICE_NOTIFICATION);
}

void Win32ReportSystem::PutOnClipboard(const std::string& text) {
  PutTextOnClipboard(text);
}

void Win32ReportSystem::DebugOutput(const std::string& text) {
  OutputDebugStringA(text.c_str());
  // A journal failure is swallowed; the debugger output already has the text.
  try {
    AppendToJournal(JournalFileName(LogFileName(journal_options_, false)), Now(), text);
  } catch (...) {
    // No place for the journal: the debugger output has the text.
  }
}

void Win32ReportSystem::EndAfterError(std::uint8_t action, const std::string& startup_directory) {
  if (action == 1) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // The new copy starts with this process's startup information.
    GetStartupInfoA(&startup);
    // The command line is copied into a writable string, because CreateProcessA may modify the
    // buffer it is given.
    std::string command_line = GetCommandLineA();
    PROCESS_INFORMATION process{};
    // An empty startup directory passes null, and the new process then inherits the current
    // directory.
    if (CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE,
                       CREATE_NEW_PROCESS_GROUP, nullptr,
                       startup_directory.empty() ? nullptr : startup_directory.c_str(), &startup,
                       &process)) {
      // The new copy of the program runs on its own.
      const win32::ScopedKernelHandle started_process(process.hProcess);
      // Both handles are closed at the end of this scope; the new process is not waited on.
      const win32::ScopedKernelHandle started_thread(process.hThread);
    }
  }
  // At once: none of the program's shutdown code runs.
  TerminateProcess(GetCurrentProcess(), 1);
}

}  // namespace hv
