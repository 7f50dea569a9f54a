#pragma once
// The module's last-chance handlers: the runtime's terminate handler (a C++
// exception no code catches, on any thread: the runtime calls it before the
// stack is unwound), the process's unhandled-exception filter (system
// exceptions: access violation, division by zero...) and, for a stack
// overflow, whose thread has no stack left to report from, a vectored
// handler that hands the exception to a thread kept waiting for it.
#include <windows.h>

#include "platform/windows/scoped_handle.h"

namespace hv {

class TCrashLog;

[[noreturn]] void TerminateHandler();
LONG WINAPI LastChanceFilter(EXCEPTION_POINTERS* pointers);
LONG CALLBACK VectoredExceptionHandler(EXCEPTION_POINTERS* pointers);

// The filter that was in place before the module's (the C runtime's lets
// C++ exceptions go on to std::terminate).
void SetPreviousUnhandledFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

class TStackOverflowWatch;
// The watch the vectored handler hands stack overflows to; none before the
// interception is installed and after it is removed.
void SetStackOverflowWatch(TStackOverflowWatch* watch);

// A thread that waits for a stack overflow and reports it for the thread
// that overflowed, which waits meanwhile; then it ends that thread, or the
// process when it is the main thread.
class TStackOverflowWatch {
 public:
  explicit TStackOverflowWatch(TCrashLog& log);
  ~TStackOverflowWatch();
  TStackOverflowWatch(const TStackOverflowWatch&) = delete;
  TStackOverflowWatch& operator=(const TStackOverflowWatch&) = delete;

  // On the overflowing thread: uses next to no stack.
  void HandOver(EXCEPTION_POINTERS* pointers) noexcept;

 private:
  static DWORD WINAPI Main(LPVOID watch);
  void Run();

  TCrashLog& log_;
  win32::ScopedKernelHandle handed_over_;
  win32::ScopedKernelHandle stop_;
  // One overflow at a time: a second one waits for the first to be done.
  win32::ScopedKernelHandle free_slot_;
  win32::ScopedKernelHandle thread_;
  EXCEPTION_POINTERS* volatile pointers_ = nullptr;
  volatile DWORD thread_id_ = 0;
};

}  // namespace hv
