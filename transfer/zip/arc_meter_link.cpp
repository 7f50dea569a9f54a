/*
 * Passes progress and resets on to a meter, and subscribes to that meter's destroy notice so the
 * pointer clears itself; calls made after that do nothing.
 */
#include "transfer/zip/arc_meter_link.h"

TArcMeterLink::~TArcMeterLink() {
  if (meter_ != nullptr) meter_->DestroyNotice().Unsubscribe(this);
}

void TArcMeterLink::SetMeter(TArcCustomMeter* meter) {
  if (meter_ != nullptr) meter_->DestroyNotice().Unsubscribe(this);
  meter_ = meter;
  if (meter_ != nullptr) meter_->DestroyNotice().Subscribe(this, [this] { meter_ = nullptr; });
}

void TArcMeterLink::DoProgress(std::uint8_t progress) {
  if (meter_ != nullptr) meter_->DoProgress(progress);
}

void TArcMeterLink::Reset() {
  if (meter_ != nullptr) meter_->Reset();
}
