#pragma once
// A horizontal percentage gauge: a bar in ForeColor with the whole
// percentage written in its middle. The percentage is also the window text,
// so other programs can read it.
#include <cstdint>

#include "ui/control.h"

class TGauge : public TControl {
 public:
  TGauge(TControl* parent, std::string name, TBounds bounds, TColor fore_color);

  std::int64_t MaxValue() const noexcept { return max_; }
  // A maximum below the progress lowers the progress to it.
  void SetMaxValue(std::int64_t maximum);
  std::int64_t Progress() const noexcept { return progress_; }
  // Held between 0 and the maximum.
  void SetProgress(std::int64_t progress);
  int PercentDone() const;

 protected:
  void Paint(HDC dc, const RECT& client) override;

 private:
  void Changed();

  std::int64_t max_ = 100;
  std::int64_t progress_ = 0;
  TColor fore_color_;
};
