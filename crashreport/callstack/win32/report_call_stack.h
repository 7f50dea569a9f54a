#pragma once
// The call stack of a report: the exception's thread from its saved stack
// pointer, the stack its creator had when it started it, then every other
// thread the options include, each stopped only while its registers are
// read and its stack scanned.
#include <cstdint>
#include <optional>

#include "crashreport/callstack/debug_info.h"
#include "crashreport/callstack/modules_list.h"
#include "crashreport/callstack/threads_list.h"

namespace hv {

struct ExceptionThreadState {
  std::uint32_t ThreadId = 0;
  std::optional<std::uintptr_t> ExceptionAddress;
  std::uintptr_t StackPointer = 0;
  std::uintptr_t StackTop = 0;
};

ReportCallStack BuildReportCallStack(const ExceptionThreadState& exception,
                                     const TCrashThreadsSnapshot& threads, ThreadSystem& system,
                                     TCrashModulesList& modules, CallStackFlagSet call_stack_flags);

// The two parts of it, appended to what `into` holds: the exception's thread
// with its creator, then every other thread the flags include (the calling
// thread excepted).
void AppendExceptionThreadStack(const ExceptionThreadState& exception,
                                const TCrashThreadsSnapshot& threads, ThreadSystem& system,
                                TCrashModulesList& modules, ReportCallStack& into);
void AppendOtherThreadStacks(std::uint32_t exception_thread, const TCrashThreadsSnapshot& threads,
                             ThreadSystem& system, TCrashModulesList& modules,
                             CallStackFlagSet call_stack_flags, ReportCallStack& into);

}  // namespace hv
