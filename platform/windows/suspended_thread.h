#pragma once
// Threads held still while the caller reads them. A suspension lasts as long
// as its owner, so no failure on the way leaves a thread stopped.
#include <windows.h>

#include "platform/windows/scoped_handle.h"

namespace hv::win32 {

// One suspension of a thread whose handle belongs to someone else.
struct ThreadSuspensionTraits : NullIsNoHandle<HANDLE> {
  static void Close(Type thread) noexcept { ::ResumeThread(thread); }
};

// A suspended thread whose handle the owner holds: resumed, then closed.
struct PausedThreadTraits : NullIsNoHandle<HANDLE> {
  static void Close(Type thread) noexcept {
    ::ResumeThread(thread);
    ::CloseHandle(thread);
  }
};

using ScopedThreadSuspension = ScopedHandle<ThreadSuspensionTraits>;
using ScopedPausedThread = ScopedHandle<PausedThreadTraits>;

// Suspends `thread` until the result goes; empty when it cannot be suspended.
[[nodiscard]] inline ScopedThreadSuspension SuspendForScope(HANDLE thread) noexcept {
  return ScopedThreadSuspension(::SuspendThread(thread) != static_cast<DWORD>(-1) ? thread
                                                                                  : nullptr);
}

// Suspends the thread of a handle the result takes over; empty, the handle
// closed, when it cannot be suspended.
[[nodiscard]] inline ScopedPausedThread PauseThread(ScopedKernelHandle thread) noexcept {
  if (!thread || ::SuspendThread(thread.get()) == static_cast<DWORD>(-1)) return {};
  return ScopedPausedThread(thread.release());
}

}  // namespace hv::win32
