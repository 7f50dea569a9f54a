// call_stack_subject MODE: fails in the innermost of a known chain of
// routines and prints what a report would say about it: the call-stack and
// modules sections, then every entry of the call stack, one per line:
//   ENTRY kind|module|unit|class|routine|line|thread|running|inlined
// The exception is caught by the process's last filter, standing in for the
// crash reporter's hooks; the program then ends with exit code 66.
//
// Modes: chain (the chain on the main thread), inline (the chain passes
// through routines inlined into one of its routines), threads (a worker waits while
// the main thread fails), nodata (the chain passes through a library without
// build-time data, loaded by its short name), password (the program answers a wrong symbol
// password).
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/path_text.h"
#include "crashreport/callstack/win32/module_source.h"
#include "crashreport/callstack/win32/report_call_stack.h"
#include "crashreport/callstack/win32/thread_system.h"
#include "crashreport/options/password_event.h"
#include "crashreport/report/report_text.h"
#include "tests/call_stack/subject_chain.h"
#include "tests/call_stack/subject_threads.h"

namespace hv::call_stack_subject {
namespace {

constexpr UINT kReported = 66;

void Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

LONG WINAPI Report(EXCEPTION_POINTERS* exception) {
  static Win32ModuleSource source;
  static Win32ThreadSystem system;
  TCrashModulesList modules(&source);
  const CONTEXT& context = *exception->ContextRecord;
  ExceptionThreadState state;
  state.ThreadId = GetCurrentThreadId();
  state.ExceptionAddress =
      reinterpret_cast<std::uintptr_t>(exception->ExceptionRecord->ExceptionAddress);
#if defined(_WIN64)
  state.StackPointer = context.Rsp;
#else
  state.StackPointer = context.Esp;
#endif
  state.StackTop = CurrentStackTop();
  TCrashModuleInfo* program =
      modules.FindOrCreate(reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)));
  const TCrashModuleOptions& options = *program->Options;
  const auto snapshot = SubjectThreads().Snapshot();
  const ReportCallStack stack =
      BuildReportCallStack(state, *snapshot, system, modules, options.CallStackFlags());
  modules.Enumerate();

  ReportInput input;
  input.Options = &options;
  input.CallStack = &stack.Entries;
  input.Threads = &stack.Threads;
  input.Modules = &modules;
  Print(CallStackSectionText(input) + "\r\n" + ModulesSectionText(input) + "\r\n");
  for (const TCrashDebugInfo& entry : stack.Entries) {
    Print("ENTRY " + std::to_string(entry.EntryKind) + "|" +
          (entry.Module != nullptr ? FileNamePart(entry.Module->FileName) : std::string()) + "|" +
          entry.UnitName + "|" + entry.ClassName + "|" + entry.ProcedureName + "|" +
          std::to_string(entry.Line) + "|" + std::to_string(entry.ThreadId) + "|" +
          std::to_string(entry.Running) + "|" + std::to_string(entry.Inlined ? 1 : 0) + "\n");
  }
  Print("BUILD " + std::to_string(program->DataVersion) + " " +
        (program->BuildDate ? std::to_string(program->BuildDate->year) : std::string("none")) +
        "\n");
  std::fflush(stdout);
  ExitProcess(kReported);
}

__attribute__((noipa)) int RunMode(const std::string& mode) {
  SubjectThreads().Add([] {
    TCrashThreadEntry main = CurrentThreadEntry();
    main.MainThread = true;
    return main;
  }());
  if (mode == "threads") {
    TCrashSubject::StartWorker();  // MARK:run-starts-worker
  } else if (mode == "password") {
    SetPasswordEventProcedure([](std::string& password) { password = "not the build's password"; });
  } else if (mode == "nodata") {
    // Loaded through its short name: the report names the module by its
    // long one.
    char short_name[MAX_PATH] = {};
    const DWORD length = GetShortPathNameA("call_stack_nodata.dll", short_name, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || std::string(short_name).find('~') == std::string::npos)
      return 3;
    HMODULE library = LoadLibraryA(short_name);
    const auto entry = library != nullptr ? reinterpret_cast<void (*const*)(void (*)(int), int)>(
                                                GetProcAddress(library, "NoDataEntry"))
                                          : nullptr;
    if (entry == nullptr) return 2;
    (*entry)(ChainCallback, 1);  // MARK:run-calls-library
    return 1;
  } else if (mode == "inline") {
    const int result = ChainThroughInlined(1);  // MARK:run-calls-inlined
    sink = result;
    return 1;
  } else if (mode != "chain") {
    return 2;
  }
  const int result = TCrashSubject::ChainOuter(1);  // MARK:run-calls-outer
  sink = result;
  return 1;
}

}  // namespace
}  // namespace hv::call_stack_subject

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  SetUnhandledExceptionFilter(hv::call_stack_subject::Report);
  return hv::call_stack_subject::RunMode(argv[1]);
}
