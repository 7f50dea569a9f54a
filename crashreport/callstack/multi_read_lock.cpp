/*
 * A writer counts itself in writers_waiting_ before it waits, and readers wait while any writer
 * waits or writes, so a queued writer gets in ahead of readers that come after it. Unlock wakes
 * one waiting writer when there is one, otherwise every reader; the last reader out wakes a
 * writer.
 */
#include "crashreport/callstack/multi_read_lock.h"

namespace hv {

void MultiReadExclusiveWriteLock::lock() {
  std::unique_lock guard(mutex_);
  ++writers_waiting_;
  writer_may_enter_.wait(guard, [this] { return !writing_ && readers_ == 0; });
  --writers_waiting_;
  writing_ = true;
}

void MultiReadExclusiveWriteLock::unlock() {
  std::lock_guard guard(mutex_);
  writing_ = false;
  if (writers_waiting_ > 0) {
    writer_may_enter_.notify_one();
  } else {
    readers_may_enter_.notify_all();
  }
}

void MultiReadExclusiveWriteLock::lock_shared() {
  std::unique_lock guard(mutex_);
  readers_may_enter_.wait(guard, [this] { return !writing_ && writers_waiting_ == 0; });
  ++readers_;
}

void MultiReadExclusiveWriteLock::unlock_shared() {
  std::lock_guard guard(mutex_);
  if (--readers_ == 0 && writers_waiting_ > 0) writer_may_enter_.notify_one();
}

}  // namespace hv
