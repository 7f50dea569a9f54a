#pragma once
// A multi-read exclusive-write lock that lets a waiting writer in before any
// reader that comes after it. The threads list is read by every report and
// written when a thread starts or ends: with a lock that favours readers (as
// glibc's and winpthreads' read-write locks may), a stream of reports could
// hold a starting thread back indefinitely.
#include <condition_variable>
#include <mutex>

namespace hv {

class MultiReadExclusiveWriteLock {
 public:
  MultiReadExclusiveWriteLock() = default;
  MultiReadExclusiveWriteLock(const MultiReadExclusiveWriteLock&) = delete;
  MultiReadExclusiveWriteLock& operator=(const MultiReadExclusiveWriteLock&) = delete;

  // The shapes std::unique_lock and std::shared_lock take.
  void lock();
  void unlock();
  void lock_shared();
  void unlock_shared();

 private:
  std::mutex mutex_;
  std::condition_variable readers_may_enter_;
  std::condition_variable writer_may_enter_;
  int readers_ = 0;
  int writers_waiting_ = 0;
  bool writing_ = false;
};

}  // namespace hv
