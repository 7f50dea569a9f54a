/*
 * Drives a real gauge window with a maximum of 8. Its caption is the whole percent (3 of 8 gives
 * "37%"), progress is clamped to the maximum, lowering the maximum lowers the progress, and a
 * maximum of 0 gives 0 percent.
 */
#include "ui/gauge.h"

#include <gtest/gtest.h>

#include <memory>

#include "ui/application.h"
#include "ui/form.h"

namespace {

class GaugeWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Application.Initialize(); }
  void SetUp() override {
    form_ = std::make_unique<TForm>("GaugeForm", "Gauge", TBounds{10, 10, 300, 120});
    gauge_ = form_->Add<TGauge>(form_.get(), "p2", TBounds{8, 8, 200, 16}, clNavy);
    gauge_->SetMaxValue(8);
  }
  std::unique_ptr<TForm> form_;
  TGauge* gauge_ = nullptr;
};

TEST_F(GaugeWindow, ShowsTheWholePercentAsItsText) {
  gauge_->SetProgress(3);
  EXPECT_EQ(gauge_->Caption(), "37%");
  gauge_->SetProgress(8);
  EXPECT_EQ(gauge_->Caption(), "100%");
}

TEST_F(GaugeWindow, ProgressIsHeldWithinTheMaximum) {
  gauge_->SetProgress(50);
  EXPECT_EQ(gauge_->Progress(), 8);
  gauge_->SetProgress(5);
  gauge_->SetMaxValue(2);
  EXPECT_EQ(gauge_->Progress(), 2) << "a lower maximum lowers the progress";
  EXPECT_EQ(gauge_->Caption(), "100%");
  gauge_->SetMaxValue(0);
  EXPECT_EQ(gauge_->PercentDone(), 0);
}

}  // namespace
