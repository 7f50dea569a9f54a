#include "crashreport/intercept/win32/last_chance.h"

#include <atomic>
#include <cstdlib>
#include <exception>

#include "crashreport/callstack/win32/thread_system.h"
#include "crashreport/flow/reported_exception.h"
#include "crashreport/intercept/win32/exception_requests.h"
#include "crashreport/intercept/win32/system_fault.h"
#include "crashreport/module/win32/crash_log.h"
#include "crashreport/module/win32/thread_notes.h"

namespace hv {
namespace {

LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
std::atomic<TStackOverflowWatch*> stack_overflow_watch{nullptr};

// The codes libgcc raises C++ exceptions with on x86_64 (throw, unwind,
// forced unwind): 0x20474343 ("GCC" with flags), masked as the C runtime
// masks them.
bool IsCxxException(DWORD code) {
  return (code & 0x20FFFFFFu) == 0x20474343u;
}

std::uintptr_t StackTopOf(DWORD thread_id) {
  if (thread_id == GetCurrentThreadId()) {
    const ThreadNotes* notes = CurrentThreadNotes();
    return notes != nullptr ? notes->StackTop : CurrentStackTop();
  }
  win32::ScopedKernelHandle thread(OpenThread(THREAD_QUERY_INFORMATION, FALSE, thread_id));
  return thread ? ThreadStackTop(thread.get()) : 0;
}

}  // namespace

void SetPreviousUnhandledFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  previous_filter = filter;
}

void SetStackOverflowWatch(TStackOverflowWatch* watch) {
  stack_overflow_watch.store(watch, std::memory_order_release);
}

void TerminateHandler() {
  if (TCrashLog* log = TCrashLog::Active()) {
    ReportRequest request = CxxExceptionRequest(std::current_exception(), 0);
    request.Exception.ThreadTopLevel = GetCurrentThreadId() != log->MainThreadId();
    log->Unhandled(std::move(request));
  }
  std::abort();
}

LONG WINAPI LastChanceFilter(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  if (IsCxxException(record.ExceptionCode)) {
    // No frame catches this C++ exception: once the filter lets it go on,
    // the runtime calls std::terminate with the stack still in place, and
    // the terminate handler reports it.
    if (previous_filter != nullptr) return previous_filter(pointers);
    return (record.ExceptionFlags & EXCEPTION_NONCONTINUABLE) != 0 ? EXCEPTION_CONTINUE_SEARCH
                                                                   : EXCEPTION_CONTINUE_EXECUTION;
  }
  TCrashLog* log = TCrashLog::Active();
  if (log == nullptr)
    return previous_filter != nullptr ? previous_filter(pointers) : EXCEPTION_CONTINUE_SEARCH;
  log->Unhandled(
      SystemExceptionRequest(*pointers, GetCurrentThreadId(), StackTopOf(GetCurrentThreadId())));
  return EXCEPTION_EXECUTE_HANDLER;
}

LONG CALLBACK VectoredExceptionHandler(EXCEPTION_POINTERS* pointers) {
  // A fault inside a window handler goes on as a C++ exception, unwinding to
  // the handler's boundary like any failure.
  if (RaiseAsCxxException(*pointers)) return EXCEPTION_CONTINUE_EXECUTION;
  // Everything else, C++ throws and the debugger output among them, goes
  // on untouched to the handlers of the program and to the filter.
  if (pointers->ExceptionRecord->ExceptionCode != kStackOverflowCode)
    return EXCEPTION_CONTINUE_SEARCH;
  if (TCrashLog::Active() == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  if (TStackOverflowWatch* watch = stack_overflow_watch.load(std::memory_order_acquire))
    watch->HandOver(pointers);
  return EXCEPTION_CONTINUE_SEARCH;
}

TStackOverflowWatch::TStackOverflowWatch(TCrashLog& log)
    : log_(log),
      handed_over_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      free_slot_(CreateSemaphoreA(nullptr, 1, 1, nullptr)) {
  if (!handed_over_ || !stop_ || !free_slot_)
    throw Exception("Cannot create the stack overflow watch's events.");
  thread_.reset(log.Real().CreateThread(nullptr, 0, Main, this, 0, nullptr));
  if (!thread_) throw Exception("Cannot start the stack overflow watch.");
}

TStackOverflowWatch::~TStackOverflowWatch() {
  SetEvent(stop_.get());
  WaitForSingleObject(thread_.get(), INFINITE);
}

void TStackOverflowWatch::HandOver(EXCEPTION_POINTERS* pointers) noexcept {
  const HANDLE wait_for_slot[] = {free_slot_.get(), stop_.get()};
  if (WaitForMultipleObjects(2, wait_for_slot, FALSE, INFINITE) != WAIT_OBJECT_0) return;
  pointers_ = pointers;
  thread_id_ = GetCurrentThreadId();
  // The watch ends this thread (or the process) once the report is done.
  SignalObjectAndWait(handed_over_.get(), stop_.get(), INFINITE, FALSE);
}

DWORD WINAPI TStackOverflowWatch::Main(LPVOID watch) {
  static_cast<TStackOverflowWatch*>(watch)->Run();
  return 0;
}

void TStackOverflowWatch::Run() {
  const HANDLE events[] = {handed_over_.get(), stop_.get()};
  while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) {
    const DWORD thread_id = thread_id_;
    log_.Unhandled(SystemExceptionRequest(*pointers_, thread_id, StackTopOf(thread_id)));
    ReleaseSemaphore(free_slot_.get(), 1, nullptr);
  }
}

}  // namespace hv
