#pragma once
// The extraction meter: blocks of ten percent in UsedColor on UnusedColor.
// The kept percentage and its progress rule come from hv::ProgressMeter; this
// control draws it and repaints at once on every change.
#include "base/progress_meter.h"
#include "ui/arc_meter_blocks.h"
#include "ui/control.h"

enum class TMeterOrientation { moHorizontal, moVertical };
enum class TBorderStyle { bsNone, bsSingle };

class TArcMeter : public TControl, public hv::ProgressMeter {
 public:
  // Defaults: horizontal, 150 x 16, single 3-D border, navy on button face.
  TArcMeter(TControl* parent, std::string name, int left, int top);

  TMeterOrientation Orientation() const noexcept { return orientation_; }
  // Swaps width and height.
  void SetOrientation(TMeterOrientation orientation);
  void SetUsedColor(TColor color);
  void SetUnusedColor(TColor color);
  void SetBorderStyle(TBorderStyle style);
  void SetCtl3D(bool ctl3d);

 protected:
  void ProgressChanged() override;
  void Paint(HDC dc, const RECT& client) override;

 private:
  TMeterOrientation orientation_ = TMeterOrientation::moHorizontal;
  TColor used_color_ = clNavy;
  TBorderStyle border_style_ = TBorderStyle::bsSingle;
  bool ctl3d_ = true;
};
