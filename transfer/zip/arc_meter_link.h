#pragma once
// Forwards progress to a meter control; forgets the meter when it is
// destroyed, and tells its own holders when it is destroyed itself.
#include <cstdint>

#include "base/destroy_notifier.h"
#include "transfer/zip/arc_meter.h"

class TArcMeterLink {
 public:
  TArcMeterLink() = default;
  ~TArcMeterLink();
  TArcMeterLink(const TArcMeterLink&) = delete;
  TArcMeterLink& operator=(const TArcMeterLink&) = delete;

  TArcCustomMeter* Meter() const noexcept { return meter_; }
  void SetMeter(TArcCustomMeter* meter);

  void DoProgress(std::uint8_t progress);
  void Reset();

  hv::DestroyNotifier& DestroyNotice() noexcept { return destroy_notice_; }

 private:
  TArcCustomMeter* meter_ = nullptr;
  hv::DestroyNotifier destroy_notice_;
};
