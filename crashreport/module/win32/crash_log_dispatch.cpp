// The dispatch step and the unhandled-exception procedure of the module.
#include <atomic>
#include <functional>

#include "crashreport/flow/win32/main_window.h"
#include "crashreport/module/dispatch_rules.h"
#include "crashreport/module/win32/crash_log.h"
#include "crashreport/module/win32/thread_notes.h"

namespace hv {
namespace {

// Event calls of the report thread, run by the thread that waits for it (a
// single pending call, polled by the wait loop).
class WaitingThreadCalls final : public EventThread {
 public:
  WaitingThreadCalls()
      : waiting_thread_(GetCurrentThreadId()),
        done_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

  void Run(const std::function<void()>& call) override {
    if (GetCurrentThreadId() == waiting_thread_ || !done_) {
      call();
      return;
    }
    pending_.store(&call);
    while (WaitForSingleObject(done_.get(), kWaitPassMilliseconds) == WAIT_TIMEOUT) {
    }
  }

  // On the waiting thread.
  void RunPending() {
    const std::function<void()>* call = pending_.exchange(nullptr);
    if (call == nullptr) return;
    (*call)();
    SetEvent(done_.get());
  }

 private:
  DWORD waiting_thread_;
  win32::ScopedKernelHandle done_;
  std::atomic<const std::function<void()>*> pending_{nullptr};
};

// TExceptionThread: runs one report.
struct ReportJob {
  TCrashReportProcedure* Procedure = nullptr;
  const ReportRequest* Request = nullptr;
  std::uint8_t Result = 0;
};

DWORD WINAPI ReportThreadMain(LPVOID parameter) {
  auto* job = static_cast<ReportJob*>(parameter);
  if (ThreadNotes* notes = CurrentThreadNotes()) {
    notes->Reporting = true;
    notes->ReportThread = true;
  }
  job->Result = job->Procedure->Run(*job->Request);
  return 0;
}

// The waiting main thread keeps its windows painted, but user input is
// answered with a beep and the quit message is dropped. False once a
// message failed: no more are handled during this wait.
bool HandleWaitingMessages() {
  MSG message;
  for (int i = 0; i < kMessagesPerWaitPass && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
       ++i) {
    switch (ClassifyWaitingMessage(message.message)) {
      case WaitingMessage::kBeep: MessageBeep(MB_OK); break;
      case WaitingMessage::kDrop: break;
      case WaitingMessage::kDispatch:
        try {
          TranslateMessage(&message);
          DispatchMessageA(&message);
        } catch (...) {
          return false;
        }
        break;
    }
  }
  return true;
}

// Clears the thread's busy flag and what was noted at its last throw when
// the dispatch step is done.
class BusyThread {
 public:
  explicit BusyThread(ThreadNotes& notes) : notes_(notes) { notes_.Busy = true; }
  ~BusyThread() {
    notes_.Busy = false;
    notes_.Throw = ThrowNote{};
  }
  BusyThread(const BusyThread&) = delete;
  BusyThread& operator=(const BusyThread&) = delete;

 private:
  ThreadNotes& notes_;
};

bool IsSafeCallException(const ReportedException& exception) {
  if (!exception.Object) return false;
  try {
    std::rethrow_exception(exception.Object);
  } catch (const std::exception& error) {
    return IsSafeCallMessage(error.what());
  } catch (...) {
  }
  return false;
}

}  // namespace

std::uint8_t TCrashLog::Dispatch(ReportRequest request) noexcept {
  ThreadNotes* notes = CurrentThreadNotes();
  if (notes == nullptr) return 1;  // no memory to report with
  // The report thread's own failure is no report of its own: the thread
  // that waits for it holds the lock.
  if (notes->ReportThread) return 0;
  ReportLock::Hold hold(lock_);
  // An exception raised while this thread reports is neither reported nor
  // shown.
  if (notes->Busy) return 0;
  BusyThread busy(*notes);
  try {
    if (IsSafeCallException(request.Exception)) return 0;
    const TCrashModuleOptionsEx& options = MainOptions();
    if (!options.Enabled()) return 1;
    if (request.Mode == manager_mode::kApplication || windowed_) BringMainWindowToFront();
    if (request.Params.ThreadId == 0) request.Params.ThreadId = GetCurrentThreadId();
    const FocusedFacts focused = ReadFocusedFacts(main_thread_id_);
    request.Params.FocusedClass = focused.ClassName;
    request.Params.FocusedText = focused.Text;

    WaitingThreadCalls calls;
    events_.SetEventThread(&calls);
    ReportJob job{procedure_.get(), &request, 0};
    win32::ScopedKernelHandle thread(
        real_.CreateThread(nullptr, 0, ReportThreadMain, &job, CREATE_SUSPENDED, nullptr));
    if (!thread) {
      events_.SetEventThread(nullptr);
      return procedure_->Run(request);
    }
    SetThreadPriority(thread.get(), THREAD_PRIORITY_HIGHEST);
    real_.ResumeThread(thread.get());
    const bool stack_overflow =
        request.Exception.System && request.Exception.System->Code == kStackOverflowCode;
    bool handle_messages = GetCurrentThreadId() == main_thread_id_ && !stack_overflow;
    for (;;) {
      if (handle_messages) handle_messages = HandleWaitingMessages();
      calls.RunPending();
      if (WaitForSingleObject(thread.get(), kWaitPassMilliseconds) != WAIT_TIMEOUT) break;
    }
    events_.SetEventThread(nullptr);
    return job.Result;
  } catch (...) {
    // The module's own failure: the program goes on as if it was handled.
    events_.SetEventThread(nullptr);
    return 0;
  }
}

void TCrashLog::Unhandled(ReportRequest request) noexcept {
  if (request.Params.ThreadId == 0) request.Params.ThreadId = GetCurrentThreadId();
  const ThreadNotes* notes = CurrentThreadNotes();
  if (notes != nullptr && notes->ReportThread) {
    // A report thread that failed (in the dialog, a mail client's library,
    // WinINet): its report is stored without the rest, and the thread that
    // waits for it goes on once it has ended.
    if (procedure_) procedure_->Abandon();
  } else if (notes != nullptr && notes->Busy) {
    // The thread a report is open for fails while it waits: the report is
    // stored before the thread, or the program, ends.
    if (procedure_) procedure_->StoreOpenReport();
  } else {
    const std::uint64_t address = ReportedAddress(request.Exception);
    if (address == 0 || address != state_.LastReportedAddress) Dispatch(request);
  }
  const DWORD thread_id = request.Params.ThreadId;
  if (thread_id == main_thread_id_) ExitProcess(1);
  if (thread_id == GetCurrentThreadId()) ExitThread(1);
  win32::ScopedKernelHandle thread(OpenThread(THREAD_TERMINATE, FALSE, thread_id));
  if (thread) TerminateThread(thread.get(), 1);
  threads_.Remove(thread_id);
}

}  // namespace hv
