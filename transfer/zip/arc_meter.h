#pragma once
// The extraction meter's behaviour: a kept percentage and its progress rule.
// The window layer derives the drawn control (TArcMeter) from it and repaints
// in ProgressChanged; the extraction side only ever sees this class.
#include <cstdint>

#include "transfer/zip/destroy_notifier.h"

class TArcCustomMeter {
 public:
  TArcCustomMeter() = default;
  TArcCustomMeter(const TArcCustomMeter&) = delete;
  TArcCustomMeter& operator=(const TArcCustomMeter&) = delete;
  virtual ~TArcCustomMeter() = default;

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
  // destroyed (TArcMeterLink does).
  hv::DestroyNotifier& DestroyNotice() noexcept { return destroy_notice_; }

 protected:
  // Repaints the control at once and processes pending window messages, so
  // the window stays alive while extraction holds the thread.
  virtual void ProgressChanged() = 0;

 private:
  std::uint8_t percent_ = 0;
  hv::DestroyNotifier destroy_notice_;
};
