#include "crashreport/intercept/win32/thread_hooks.h"

#include <process.h>

#include <memory>
#include <new>

#include "crashreport/callstack/own_thread_start.h"
#include "crashreport/callstack/stack_scan.h"
#include "crashreport/callstack/win32/thread_system.h"
#include "crashreport/module/win32/crash_log.h"
#include "crashreport/module/win32/thread_notes.h"

namespace hv {
namespace {

RealThreadFunctions real;

// Restores the last error code the real function left when the hook is done.
class KeptLastError {
 public:
  KeptLastError() : error_(GetLastError()) {}
  ~KeptLastError() { SetLastError(error_); }
  KeptLastError(const KeptLastError&) = delete;
  KeptLastError& operator=(const KeptLastError&) = delete;
  void Take() { error_ = GetLastError(); }

 private:
  DWORD error_;
};

struct ThreadStart {
  LPTHREAD_START_ROUTINE Routine;
  LPVOID Parameter;
};

// The start routine of every recorded thread: the caller's routine with its
// parameter; the thread leaves the list when it returns. An exception that
// escapes the routine reaches the runtime's terminate handler, which
// reports it on this thread before the stack is unwound.
DWORD WINAPI RecordedThreadStart(LPVOID start_block) {
  const ThreadStart start = *static_cast<ThreadStart*>(start_block);
  delete static_cast<ThreadStart*>(start_block);
  CurrentThreadNotes();
  const DWORD result = start.Routine(start.Parameter);
  if (TCrashLog* log = TCrashLog::Active()) log->Threads().Remove(GetCurrentThreadId());
  return result;
}

HMODULE ModuleAt(const void* address) {
  HMODULE module = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      static_cast<LPCSTR>(address), &module);
  return module;
}

// A thread the C++ runtime's thread class (std::thread, or _beginthreadex)
// makes: its runtime thread object is the runtime's record of it, the
// parameter of the runtime's start routine.
bool MadeByTheRuntime(const void* caller) {
  static const HMODULE runtime = RuntimeModule();
  return runtime != nullptr && runtime != GetModuleHandleA(nullptr) && ModuleAt(caller) == runtime;
}

// The calling thread becomes the creator of `thread_id`, with a copy of its
// stack from this hook's frame up (the hook's callers, at most what a scan
// reads).
void RecordCreator(TCrashLog& log, DWORD thread_id, const void* frame) {
  std::string stack = CopyOfOwnStack(frame);
  if (stack.size() > kMaxScannedStackBytes) stack.resize(kMaxScannedStackBytes);
  log.Threads().RecordCreator(thread_id, GetCurrentThreadId(), std::move(stack));
}

}  // namespace

HMODULE RuntimeModule() {
  return ModuleAt(reinterpret_cast<const void*>(&_beginthreadex));
}

void SetRealThreadFunctions(const RealThreadFunctions& functions) {
  real = functions;
}

HANDLE WINAPI HookedCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack_size,
                                 LPTHREAD_START_ROUTINE routine, LPVOID parameter, DWORD flags,
                                 LPDWORD thread_id) {
  TCrashLog* log = TCrashLog::Active();
  if (log == nullptr || TOwnThreadStart::Active())
    return real.CreateThread(security, stack_size, routine, parameter, flags, thread_id);
  const bool runtime_thread = MadeByTheRuntime(__builtin_return_address(0));
  KeptLastError error;
  auto* start = new (std::nothrow) ThreadStart{routine, parameter};
  if (start == nullptr) {
    const HANDLE thread =
        real.CreateThread(security, stack_size, routine, parameter, flags, thread_id);
    error.Take();
    return thread;
  }
  log->Threads().DropEnded();
  DWORD id = 0;
  const HANDLE thread = real.CreateThread(security, stack_size, RecordedThreadStart, start,
                                          flags | CREATE_SUSPENDED, &id);
  error.Take();
  if (thread == nullptr) {
    delete start;
    return nullptr;
  }
  TCrashThreadEntry entry;
  entry.ThreadId = id;
  HANDLE own = nullptr;
  DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &own, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  entry.Handle = reinterpret_cast<ThreadHandle>(own);
  entry.StackTop = ThreadStackTop(thread);
  entry.StartRoutine = reinterpret_cast<std::uintptr_t>(routine);
  entry.Parameter = reinterpret_cast<std::uintptr_t>(parameter);
  if (runtime_thread) {
    entry.ThreadObject = parameter;
    entry.ThreadClassName = kRuntimeThreadClass;
  }
  log->Threads().Add(std::move(entry));
  if ((flags & CREATE_SUSPENDED) == 0) {
    RecordCreator(*log, id, __builtin_frame_address(0));
    real.ResumeThread(thread);
  }
  if (thread_id != nullptr) *thread_id = id;
  return thread;
}

DWORD WINAPI HookedResumeThread(HANDLE thread) {
  TCrashLog* log = TCrashLog::Active();
  const ThreadNotes* notes = CurrentThreadNotes(false);
  if (log != nullptr && (notes == nullptr || !notes->Reporting)) {
    KeptLastError error;
    if (const DWORD id = GetThreadId(thread); id != 0)
      RecordCreator(*log, id, __builtin_frame_address(0));
  }
  return real.ResumeThread(thread);
}

void WINAPI HookedExitThread(DWORD exit_code) {
  if (TCrashLog* log = TCrashLog::Active()) {
    KeptLastError error;
    log->Threads().Remove(GetCurrentThreadId());
  }
  real.ExitThread(exit_code);
  __builtin_unreachable();
}

}  // namespace hv
