/*
 * Fills a ReportCallStack with scanned stack entries and one summary per thread. CallStackBuilder
 * shares one memory reader, one module namer and the result across all its scans. The exception
 * thread is scanned from its saved stack pointer, then the copy of its creator's stack. Then each
 * other included thread is stopped, its registers read and its stack scanned; it is released
 * before its creator's copy is scanned. Every scan appends to Entries and adds a thread summary
 * once per id.
 */
#include "crashreport/callstack/win32/report_call_stack.h"

#include <windows.h>

#include <algorithm>

#include "crashreport/callstack/address_lookup.h"
#include "crashreport/callstack/win32/process_memory.h"
#include "crashreport/callstack/win32/thread_system.h"
#include "crashreport/machine/cpu_architecture.h"
#include "crashreport/options/module_options.h"
#include "platform/windows/suspended_thread.h"

namespace hv {
namespace {

bool Included(const TCrashThreadEntry& thread, CallStackFlagSet flags) {
  // A thread counts as the runtime's when it is the main thread or has a thread object; the flags
  // choose each of the two groups on its own.
  const bool runtime_thread = thread.MainThread || thread.ThreadObject != nullptr;
  return flags.Has(runtime_thread ? CallStackFlag::kRuntimeThreadStacks
                                  : CallStackFlag::kOtherThreadStacks);
}

class CallStackBuilder {
 public:
  CallStackBuilder(const TCrashThreadsSnapshot& threads, ThreadSystem& system,
                   TCrashModulesList& modules, ReportCallStack& result)
      : threads_(threads), system_(system), namer_(modules), result_(result) {}

  void ScanRunning(std::uint32_t thread_id, std::optional<std::uintptr_t> exception_address,
                   std::uintptr_t stack_pointer, std::uintptr_t stack_top) {
    ScanStack({kNativeArchitecture, exception_address, stack_pointer, stack_top, thread_id, 1},
              memory_, namer_, result_.Entries);
    Summarize(thread_id);
  }

  // The creator's stack copy is scanned where it lies, as if it were a stack.
  void ScanCreator(const TCrashThreadEntry* thread) {
    // There is nothing to scan for a thread missing from the snapshot or whose creator left no
    // copy.
    if (thread == nullptr || thread->CreatorStack.empty()) return;
    // The copy's own address range in this process serves as stack pointer and top, so the memory
    // reader checks it like any stack.
    const auto start = reinterpret_cast<std::uintptr_t>(thread->CreatorStack.data());
    ScanStack({kNativeArchitecture, std::nullopt, start, start + thread->CreatorStack.size(),
               thread->CreatorId, 0},
              memory_, namer_, result_.Entries);
    Summarize(thread->CreatorId);
  }

  void ScanOther(const TCrashThreadEntry& thread) {
    const auto handle = reinterpret_cast<HANDLE>(thread.Handle);
    {
      // The thread stays suspended only for this block, so registers are read and the stack
      // scanned while it cannot move; a thread that cannot be suspended is skipped entirely.
      const win32::ScopedThreadSuspension suspended = win32::SuspendForScope(handle);
      if (!suspended) return;
      CONTEXT context{};
      context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
      if (!GetThreadContext(handle, &context)) return;
#if defined(_WIN64)
      const std::uintptr_t ip = context.Rip, sp = context.Rsp;
#else
      const std::uintptr_t ip = context.Eip, sp = context.Esp;
#endif
      // A failed register read or a zero instruction or stack pointer leaves the thread out, its
      // summary and its creator's copy included.
      if (ip == 0 || sp == 0) return;
      // The top recorded in the snapshot wins; otherwise it is read from the thread's TEB, which
      // gives 0 when that read fails.
      const std::uintptr_t top = thread.StackTop != 0 ? thread.StackTop : ThreadStackTop(handle);
      ScanRunning(thread.ThreadId, std::nullopt, sp, top);
    }
    // Outside the suspension block, because the creator's copy is held in the entry and the thread
    // need not stay stopped for it.
    ScanCreator(&thread);
  }

 private:
  void Summarize(std::uint32_t thread_id) {
    auto& summaries = result_.Threads;
    // One summary per thread id: a creator that is also scanned as a thread keeps its first
    // summary.
    if (std::any_of(summaries.begin(), summaries.end(),
                    [&](const TCrashThreadSummary& s) { return s.ThreadId == thread_id; })) {
      return;
    }
    TCrashThreadSummary summary;
    summary.ThreadId = thread_id;
    if (const TCrashThreadEntry* thread = threads_.FindById(thread_id)) {
      summary.MainThread = thread->MainThread;
      const std::string name = thread->Handle != 0 ? system_.Name(thread->Handle) : std::string();
      // A non-empty name from the system wins over the class name the snapshot recorded.
      summary.ClassName = name.empty() ? thread->ThreadClassName : name;
      // The snapshot's priority is used unless it was never read; then it is read live, and it
      // stays empty when there is no handle or the read fails.
      if (thread->Priority != kUnreadPriority)
        summary.Priority = thread->Priority;
      else if (thread->Handle != 0)
        summary.Priority = system_.ReadPriority(thread->Handle);
    }
    summaries.push_back(summary);
  }

  const TCrashThreadsSnapshot& threads_;
  ThreadSystem& system_;
  ProcessMemory memory_;
  ModulesAddressNamer namer_;
  ReportCallStack& result_;
};

}  // namespace

void AppendExceptionThreadStack(const ExceptionThreadState& exception,
                                const TCrashThreadsSnapshot& threads, ThreadSystem& system,
                                TCrashModulesList& modules, ReportCallStack& into) {
  CallStackBuilder builder(threads, system, modules, into);
  builder.ScanRunning(exception.ThreadId, exception.ExceptionAddress, exception.StackPointer,
                      exception.StackTop);
  builder.ScanCreator(threads.FindById(exception.ThreadId));
}

void AppendOtherThreadStacks(std::uint32_t exception_thread, const TCrashThreadsSnapshot& threads,
                             ThreadSystem& system, TCrashModulesList& modules,
                             CallStackFlagSet call_stack_flags, ReportCallStack& into) {
  CallStackBuilder builder(threads, system, modules, into);
  const DWORD current = GetCurrentThreadId();
  for (const TCrashThreadEntry& thread : threads.Entries()) {
    // The exception thread was scanned already, and the calling thread cannot suspend itself to
    // have its registers read.
    if (thread.ThreadId == exception_thread || thread.ThreadId == current) continue;
    if (!Included(thread, call_stack_flags)) continue;
    builder.ScanOther(thread);
  }
}

ReportCallStack BuildReportCallStack(const ExceptionThreadState& exception,
                                     const TCrashThreadsSnapshot& threads, ThreadSystem& system,
                                     TCrashModulesList& modules,
                                     CallStackFlagSet call_stack_flags) {
  ReportCallStack stack;
  // The exception thread goes first, so its entries and summary lead the report.
  AppendExceptionThreadStack(exception, threads, system, modules, stack);
  AppendOtherThreadStacks(exception.ThreadId, threads, system, modules, call_stack_flags, stack);
  return stack;
}

}  // namespace hv
