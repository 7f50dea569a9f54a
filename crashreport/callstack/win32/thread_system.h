#pragma once
// Threads as the system gives them to the threads list, and the facts of the
// calling thread that the thread hooks record.
#include <windows.h>

#include <string>

#include "crashreport/callstack/threads_list.h"

namespace hv {

class Win32ThreadSystem : public ThreadSystem {
 public:
  bool HasEnded(ThreadHandle handle) override;
  std::optional<std::int32_t> ReadPriority(ThreadHandle handle) override;
  ThreadHandle Duplicate(ThreadHandle handle) override;
  void Close(ThreadHandle handle) override;
  std::string Name(ThreadHandle handle) override;
};

// The highest address of the calling thread's stack.
std::uintptr_t CurrentStackTop();
// The highest address of another thread's stack; 0 when it cannot be read.
std::uintptr_t ThreadStackTop(HANDLE thread);

// An entry for the calling thread: its id, a handle of its own, its stack top.
TCrashThreadEntry CurrentThreadEntry();

// The calling thread's stack from `from` (an address in a caller's frame) up
// to its top: what a creator leaves to the thread it starts.
std::string CopyOfOwnStack(const void* from);

}  // namespace hv
