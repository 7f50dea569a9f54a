#pragma once
// A progress meter's behaviour: a kept percentage and its progress rule.
// Producers of progress (the extraction component) speak to this class; the
// window layer derives its drawn meter from it and repaints in
// ProgressChanged. Neither side needs to know the other.
#include <cstdint>

#include "base/destroy_notifier.h"

namespace hv {

class ProgressMeter {
 public:
  ProgressMeter() = default;
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;
  virtual ~ProgressMeter() = default;

  // The kept percentage, 0 at first and after any completed operation.
  std::uint8_t Percent() const noexcept { return percent_; }

  // A value equal to the kept one changes nothing; otherwise the meter keeps
  // it, or 0 from 100 on (so a finished operation leaves the bar empty), and
  // shows it at once.
  void DoProgress(std::uint8_t progress) {
    if (progress == percent_) return;
    percent_ = progress >= 100 ? 0 : progress;
    ProgressChanged();
  }
  void Reset() { DoProgress(0); }

  // Holders of a pointer to this meter subscribe here to forget it when it is
  // destroyed (the extraction component's meter link does).
  DestroyNotifier& DestroyNotice() noexcept { return destroy_notice_; }

 protected:
  // Shows the new percentage at once; a window control also processes pending
  // window messages there, so the window stays alive while the producer holds
  // the thread.
  virtual void ProgressChanged() = 0;

 private:
  std::uint8_t percent_ = 0;
  DestroyNotifier destroy_notice_;
};

}  // namespace hv
