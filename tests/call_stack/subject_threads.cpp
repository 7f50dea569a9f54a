/*
 * Registers the subject's threads by hand in one shared list and starts a worker that blocks
 * forever on an event nothing sets. StartWorkerThread creates the worker suspended, then adds it
 * and records the calling thread, with a copy of its stack, as its creator. Only then does it
 * resume the worker. It returns once the worker signals `waiting`, so a later failure finds the
 * worker blocked inside WorkerWait.
 */
#include "tests/call_stack/subject_threads.h"

#include <windows.h>

#include "crashreport/callstack/win32/thread_system.h"
#include "tests/call_stack/subject_chain.h"

namespace hv::call_stack_subject {
namespace {

HANDLE waiting = CreateEventA(nullptr, TRUE, FALSE, nullptr);
HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);

__attribute__((noipa)) void WorkerWait() {
  SetEvent(waiting);
  WaitForSingleObject(never, INFINITE);  // MARK:worker-waits
  sink = 2;
}

__attribute__((noipa)) DWORD WINAPI WorkerLoop(void*) {
  WorkerWait();  // MARK:worker-loop
  sink = 3;
  return 0;
}

}  // namespace

TCrashThreadsList& SubjectThreads() {
  static Win32ThreadSystem system;
  static TCrashThreadsList threads(system);
  return threads;
}

void StartWorkerThread(void* caller_frame) {
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, WorkerLoop, nullptr, CREATE_SUSPENDED, &id);
  TCrashThreadEntry entry;
  entry.ThreadId = id;
  entry.Handle = reinterpret_cast<ThreadHandle>(thread);
  entry.ThreadClassName = "TWorkerThread";
  SubjectThreads().Add(entry);
  SubjectThreads().RecordCreator(id, GetCurrentThreadId(), CopyOfOwnStack(caller_frame));
  ResumeThread(thread);
  WaitForSingleObject(waiting, INFINITE);
}

}  // namespace hv::call_stack_subject
