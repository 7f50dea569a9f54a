#include <windows.h>

#include "crashreport/callstack/win32/thread_system.h"
#include "tests/call_stack/subject_chain.h"
#include "tests/call_stack/subject_threads.h"

namespace hv::call_stack_subject {

volatile int sink = 0;
// A page that is reserved and never readable: writing to it faults on every
// system (Wine maps the lowest pages, so null is not enough).
int* volatile nowhere = static_cast<int*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS));

__attribute__((noipa)) void TCrashSubject::ChainInnermost(int depth) {
  *nowhere = depth;  // MARK:fault
  sink = depth;
}

__attribute__((noipa)) int TCrashSubject::ChainOuter(int depth) {
  const int result = ChainMiddle(depth + 1);  // MARK:outer-calls-middle
  sink = result;
  return result + 1;
}

__attribute__((noipa)) void ChainCallback(int depth) {
  TCrashSubject::ChainInnermost(depth + 1);  // MARK:callback-calls-innermost
  sink = depth;
}

__attribute__((noipa)) void TCrashSubject::StartWorker() {
  StartWorkerThread(__builtin_frame_address(0));  // MARK:start-worker
  sink = 1;
}

}  // namespace hv::call_stack_subject
