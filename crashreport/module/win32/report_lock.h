#pragma once
// The report lock: one report at a time in the whole process, and
// re-entrant, so that an exception raised on a thread that is already
// reporting reaches the dispatch step's busy check instead of waiting for
// itself.
#include <windows.h>

namespace hv {

class ReportLock {
 public:
  ReportLock() { InitializeCriticalSection(&section_); }
  ~ReportLock() { DeleteCriticalSection(&section_); }
  ReportLock(const ReportLock&) = delete;
  ReportLock& operator=(const ReportLock&) = delete;

  class Hold {
   public:
    explicit Hold(ReportLock& lock) : lock_(lock) { EnterCriticalSection(&lock_.section_); }
    ~Hold() { LeaveCriticalSection(&lock_.section_); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    ReportLock& lock_;
  };

 private:
  CRITICAL_SECTION section_;
};

}  // namespace hv
