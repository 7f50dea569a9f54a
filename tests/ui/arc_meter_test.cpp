// The extraction meter drawn into a bitmap through WM_PRINTCLIENT, and its
// kept-percentage behaviour as a window.
#include "ui/arc_meter.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/ui/control_snapshot.h"
#include "ui/application.h"
#include "ui/form.h"

namespace {

using Snapshot = hv::testing::ControlSnapshot;

// The meter is sized 211 x 16, so the block and frame pixels below can be given as fixed
// coordinates.
class ArcMeterWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Application.Initialize(); }
  void SetUp() override {
    form_ = std::make_unique<TForm>("MeterForm", "Meter", TBounds{10, 10, 300, 120});
    meter_ = form_->Add<TArcMeter>(form_.get(), "ArcMeter2", 8, 20);
    meter_->SetBounds({8, 20, 211, 16});
  }
  std::unique_ptr<TForm> form_;
  TArcMeter* meter_ = nullptr;
};

// At 45 %, four 20-pixel blocks start at x = 1 with 2-pixel gaps, filling 1-21, 23-43, 45-65 and
// 67-87. So x = 86 is navy and x = 100 is button face. Shadow and highlight edges sit on the outer
// columns and rows (0 and 210, 0 and 15).
TEST_F(ArcMeterWindow, DrawsBlocksGapsAndTheThreeDimensionalFrame) {
  meter_->DoProgress(45);
  Snapshot drawn(*meter_);
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  const COLORREF navy = RGB(0, 0, 128);
  EXPECT_EQ(drawn.At(10, 8), navy) << "first block";
  EXPECT_EQ(drawn.At(21, 8), face) << "2-pixel gap after 20 pixels";
  EXPECT_EQ(drawn.At(23, 8), navy) << "second block";
  EXPECT_EQ(drawn.At(86, 8), navy) << "fourth block ends at 87";
  EXPECT_EQ(drawn.At(100, 8), face) << "45% gives four blocks";
  EXPECT_EQ(drawn.At(0, 8), ::GetSysColor(COLOR_BTNSHADOW)) << "left edge";
  EXPECT_EQ(drawn.At(100, 0), ::GetSysColor(COLOR_BTNSHADOW)) << "top edge";
  EXPECT_EQ(drawn.At(210, 8), ::GetSysColor(COLOR_BTNHIGHLIGHT)) << "right edge";
  EXPECT_EQ(drawn.At(100, 15), ::GetSysColor(COLOR_BTNHIGHLIGHT)) << "bottom edge";
}

// Without the 3D look, left and right edges are both black instead of shadow and highlight.
TEST_F(ArcMeterWindow, FlatFrameIsBlack) {
  meter_->SetCtl3D(false);
  Snapshot drawn(*meter_);
  EXPECT_EQ(drawn.At(0, 8), RGB(0, 0, 0));
  EXPECT_EQ(drawn.At(210, 8), RGB(0, 0, 0));
}

// Reaching 100 resets the meter to 0, so the caption reads "0%" and no block is drawn.
TEST_F(ArcMeterWindow, CompletedOperationLeavesTheBarEmpty) {
  meter_->DoProgress(90);
  EXPECT_EQ(meter_->Caption(), "90%");
  meter_->DoProgress(100);
  EXPECT_EQ(meter_->Percent(), 0);
  EXPECT_EQ(meter_->Caption(), "0%");
  Snapshot drawn(*meter_);
  EXPECT_EQ(drawn.At(10, 8), ::GetSysColor(COLOR_BTNFACE));
}

// Width and height trade places, so the 211 x 16 meter becomes 16 x 211.
TEST_F(ArcMeterWindow, ChangingOrientationSwapsWidthAndHeight) {
  meter_->SetOrientation(TMeterOrientation::moVertical);
  EXPECT_EQ(meter_->Width(), 16);
  EXPECT_EQ(meter_->Height(), 211);
}

}  // namespace
