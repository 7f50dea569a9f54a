/*
 * Runs a background thread that waits for the program's main window, then pings it with
 * SendMessageTimeoutA; when a HangCounter reports enough unanswered pings, it suspends the main
 * thread and dispatches a frozen-application report built from that thread's registers. The
 * constructor creates a manual-reset stop event before starting the thread, because Run waits on
 * that event from its first probe. The destructor signals the event and joins the thread, so every
 * Rest and stop check returns at once. Settings are read under the log's report lock each time
 * they are needed.
 */
#include "crashreport/hang/win32/freeze_thread.h"

#include <exception>

#include "crashreport/flow/win32/main_window.h"
#include "crashreport/hang/hang_counter.h"
#include "crashreport/module/win32/crash_log.h"
#include "crashreport/module/win32/thread_notes.h"
#include "crashreport/report/win32/thread_context.h"
#include "platform/windows/suspended_thread.h"

namespace hv {
namespace {

struct HangSettings {
  std::int32_t TimeoutSeconds = 60;
  std::string Message;
};

// Both settings are copied out while the lock is held, so callers keep no reference into the
// options once it is released.
HangSettings ReadHangSettings(TCrashLog& log) {
  ReportLock::Hold hold(log.Lock());
  const TCrashModuleOptionsEx& options = log.MainOptions();
  return {options.HangTimeoutSecs(), options.HangMessage()};
}

}  // namespace

TFreezeThread::TFreezeThread(TCrashLog& log)
    : log_(log), stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  if (!stop_) throw Exception("Cannot create the hang watch's event.");
  // The thread is created through log.Real(), and stop_ must already exist here because Run waits
  // on it.
  thread_.reset(log.Real().CreateThread(nullptr, 0, Main, this, 0, nullptr));
  if (!thread_) throw Exception("Cannot start the hang watch.");
}

TFreezeThread::~TFreezeThread() {
  SetEvent(stop_.get());
  WaitForSingleObject(thread_.get(), INFINITE);
}

DWORD WINAPI TFreezeThread::Main(LPVOID watch) {
  try {
    static_cast<TFreezeThread*>(watch)->Run();
  } catch (...) {
    // The watch's own failure ends the watch, not the program.
  }
  return 0;
}

bool TFreezeThread::Rest(DWORD milliseconds) {
  return WaitForSingleObject(stop_.get(), milliseconds) == WAIT_TIMEOUT;
}

void TFreezeThread::Run() {
  if (ThreadNotes* notes = CurrentThreadNotes()) notes->Reporting = true;
  HWND window = nullptr;
  while ((window = FindMainWindow()) == nullptr) {
    if (!Rest(kHangProbeMilliseconds)) return;
  }
  // The timeout is read once, after the window is found; a later change to HangTimeoutSecs does
  // not reach this loop.
  HangCounter counter(ReadHangSettings(log_).TimeoutSeconds);
  for (;;) {
    // A zero-wait check of the stop event, needed because an unanswered probe continues without
    // calling Rest.
    if (WaitForSingleObject(stop_.get(), 0) != WAIT_TIMEOUT) return;
    DWORD_PTR answer = 0;
    const bool answered = SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_BLOCK,
                                              kHangProbeMilliseconds, &answer) != 0;
    // A failed send to a window that no longer exists is not counted as a hang; it falls through
    // to the rest and the window search below.
    if (!answered && IsWindow(window)) {
      if (counter.Unanswered()) ReportHang();
      continue;
    }
    counter.Answered();
    if (!Rest(kHangRestProbes * kHangProbeMilliseconds)) return;
    if (!IsWindow(window)) {
      while ((window = FindMainWindow()) == nullptr) {
        if (!Rest(kHangProbeMilliseconds)) return;
      }
    }
  }
}

void TFreezeThread::ReportHang() {
  const HANDLE main = log_.MainThread();
  // Read before the main thread stops: it may hold the report lock.
  const std::string message = ReadHangSettings(log_).Message;
  // If the thread cannot be suspended, nothing is reported. The suspension ends when `suspended`
  // leaves scope, after Dispatch has run.
  const win32::ScopedThreadSuspension suspended = win32::SuspendForScope(main);
  if (!suspended) return;
  try {
    CONTEXT context{};
    context.ContextFlags = CONTEXT_FULL;
    if (GetThreadContext(main, &context)) {
      const TCrashRegisters registers = RegistersFromContext(context);
      // A zero instruction or stack pointer means the context is not usable, so the report is
      // skipped.
      if (registers.Ip != 0 && registers.Sp != 0) {
        ReportRequest request;
        request.Exception.Object = std::make_exception_ptr(EFrozenApplication(message));
        request.Exception.Address = registers.Ip;
        request.Params.Context = registers;
        request.Params.StackPointer = registers.Sp;
        request.Params.StackTop = log_.MainStackTop();
        request.Params.ThreadId = log_.MainThreadId();
        log_.Dispatch(std::move(request));
      }
    }
  } catch (...) {
    // A hang that cannot be reported is not reported; the main thread goes on.
  }
}

}  // namespace hv
