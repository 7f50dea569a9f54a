#pragma once
// The crash reporter's own threads (the delivery progress window's, the
// background sender's) are no threads of the program: while one is being
// started on this thread, the thread hooks neither record it nor later scan
// it. Start them with StartOwnThread, or inside a TOwnThreadStart.
#include <thread>
#include <utility>

namespace hv {

class TOwnThreadStart {
 public:
  TOwnThreadStart() noexcept;
  ~TOwnThreadStart() noexcept;
  TOwnThreadStart(const TOwnThreadStart&) = delete;
  TOwnThreadStart& operator=(const TOwnThreadStart&) = delete;

  // Whether the calling thread is starting one of the module's threads.
  static bool Active() noexcept;
};

template <typename Routine>
std::thread StartOwnThread(Routine&& routine) {
  const TOwnThreadStart own;
  return std::thread(std::forward<Routine>(routine));
}

}  // namespace hv
