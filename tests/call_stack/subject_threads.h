#pragma once
// The subject's threads: what the thread hooks will record, done by hand.
#include "crashreport/callstack/threads_list.h"

namespace hv::call_stack_subject {

TCrashThreadsList& SubjectThreads();
// Starts a worker that waits in WorkerLoop and WorkerWait, recorded with the
// calling thread as its creator and a copy of the caller's stack from
// `caller_frame` on; returns once the worker waits.
void StartWorkerThread(void* caller_frame);

}  // namespace hv::call_stack_subject
