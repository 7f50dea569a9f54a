#pragma once
// The crash reporter's own threads (the delivery progress window's, the
// background sender's) are no threads of the program: while one is being
// started on this thread, the thread hooks neither record it nor later scan
// it. Start them with StartOwnThread, or inside a TOwnThreadStart.
#include <thread>
#include <utility>

#include "base/thread_nesting.h"

namespace hv {

// Active(): whether the calling thread is starting one of the module's threads.
class TOwnThreadStart : public ThreadNesting<TOwnThreadStart> {};

template <typename Routine>
std::thread StartOwnThread(Routine&& routine) {
  const TOwnThreadStart own;
  return std::thread(std::forward<Routine>(routine));
}

}  // namespace hv
