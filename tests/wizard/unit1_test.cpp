// The wizard inside one program: what it hands to its extraction component
// and how its extraction meter draws.
#include "installer/unit1.h"

#include <gtest/gtest.h>

#include "tests/ui/control_snapshot.h"
#include "ui/application.h"

namespace {

// The password ("" before Show) and both progress meters are handed to the extractor when the form
// is shown, not when it is built. ArcMeterLink1 forwards progress to ArcMeter2, so DoProgress(30)
// sets its caption to "30%".
TEST(Unit1, ShowingGivesTheExtractorItsPasswordAndItsMeter) {
  Application.Initialize();
  TForm1 form;
  EXPECT_EQ(form.uz.Password(), "");
  form.Show();
  EXPECT_EQ(form.uz.Password(), "-vopek");
  EXPECT_EQ(form.uz.ExtractOptions(), 0) << "members go straight into the folder";
  EXPECT_EQ(form.uz.ArchiveProgressMeter(), &form.ArcMeterLink1);
  EXPECT_EQ(form.uz.ItemProgressMeter(), &form.ArcMeterLink1);
  EXPECT_EQ(form.ArcMeterLink1.Meter(), form.ArcMeter2);
  form.ArcMeterLink1.DoProgress(30);
  EXPECT_EQ(form.ArcMeter2->Caption(), "30%");
  form.Hide();
}

// The form is never shown; WM_PRINTCLIENT still draws the meter. At 30 %, three blocks end at x =
// 65, so x = 21 and x = 150 show the window colour.
TEST(Unit1, ExtractionMeterIsNavyOnTheWindowColour) {
  Application.Initialize();
  TForm1 form;
  form.ArcMeterLink1.DoProgress(30);
  hv::testing::ControlSnapshot drawn(*form.ArcMeter2);
  EXPECT_EQ(drawn.At(10, 8), RGB(0, 0, 128)) << "first block";
  EXPECT_EQ(drawn.At(21, 8), ::GetSysColor(COLOR_WINDOW)) << "the gap after it";
  EXPECT_EQ(drawn.At(150, 8), ::GetSysColor(COLOR_WINDOW)) << "beyond 30%";
}

}  // namespace
