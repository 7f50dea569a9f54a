#pragma once
// The hang watch's count of unanswered time: each probe of the main window
// waits 50 ms for an answer; once the unanswered time reaches the timeout a
// hang is reported and counting starts again, so a window that stays
// blocked is reported once per full timeout.
#include <cstdint>

#include "base/exception.h"

HV_DECLARE_EXCEPTION(EFrozenApplication, hv::Exception);

namespace hv {

inline constexpr std::uint32_t kHangProbeMilliseconds = 50;
// After an answer the watch rests this many probes before the next.
inline constexpr std::uint32_t kHangRestProbes = 5;

class HangCounter {
 public:
  explicit HangCounter(std::int32_t timeout_seconds)
      : timeout_ms_(timeout_seconds < 1 ? kHangProbeMilliseconds
                                        : static_cast<std::uint64_t>(timeout_seconds) * 1000) {}

  // One probe without an answer: true when a hang is to be reported now.
  bool Unanswered() {
    unanswered_ms_ += kHangProbeMilliseconds;
    if (unanswered_ms_ < timeout_ms_) return false;
    unanswered_ms_ = 0;
    return true;
  }
  void Answered() { unanswered_ms_ = 0; }
  std::uint64_t UnansweredMilliseconds() const { return unanswered_ms_; }

 private:
  std::uint64_t timeout_ms_;
  std::uint64_t unanswered_ms_ = 0;
};

}  // namespace hv
