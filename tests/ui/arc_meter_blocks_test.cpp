#include "ui/arc_meter_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace hv::ui {
namespace {

// What every drawing of the meter must show, whatever its size: one block
// per full ten percent, at most nine, all of one size, each a fixed gap
// from the next, growing from the start edge and never leaving the client
// area.
void ExpectWellFormed(MeterOrientation orientation, int width, int height, int percent) {
  SCOPED_TRACE(testing::Message() << width << " x " << height << " at " << percent << "%");
  const auto blocks = ArcMeterBlocks(orientation, width, height, percent);
  ASSERT_EQ(blocks.size(), static_cast<std::size_t>(std::min(percent / 10, 9)));
  const bool horizontal = orientation == MeterOrientation::kHorizontal;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const BlockRect& block = blocks[i];
    EXPECT_GE(block.left, 0);
    EXPECT_GE(block.top, 0);
    EXPECT_LE(block.right, width);
    EXPECT_LE(block.bottom, height);
    EXPECT_LT(block.left, block.right);
    EXPECT_LT(block.top, block.bottom);
    if (horizontal) {
      EXPECT_EQ(block.top, 1) << "one pixel below the top";
      EXPECT_EQ(block.bottom, height) << "down to one pixel above the frame's bottom";
      EXPECT_EQ(block.right - block.left, blocks[0].right - blocks[0].left) << "blocks of one size";
      if (i > 0) {
        EXPECT_EQ(block.left - blocks[i - 1].right, 2) << "a two-pixel gap";
      }
    } else {
      EXPECT_EQ(block.left, 2) << "two pixels inside the left edge";
      EXPECT_EQ(block.right, width - 1) << "two pixels inside the right edge";
      EXPECT_EQ(block.bottom - block.top, blocks[0].bottom - blocks[0].top) << "blocks of one size";
      if (i > 0) {
        EXPECT_EQ(blocks[i - 1].top - block.bottom, 1) << "upwards, one pixel apart";
      }
    }
  }
  if (!blocks.empty()) {
    if (horizontal) {
      EXPECT_EQ(blocks[0].left, 1) << "from the left";
    } else {
      EXPECT_EQ(blocks[0].bottom, height) << "from the bottom";
    }
  }
}

// From about 90 pixels on: a shorter meter's nine blocks run past its end
// (the drawing clips them).
TEST(ArcMeterBlocks, EveryDrawingIsWellFormed) {
  for (int percent : {0, 9, 10, 45, 55, 90, 99}) {
    for (int length : {91, 150, 211, 300, 640}) {
      ExpectWellFormed(MeterOrientation::kHorizontal, length, 16, percent);
      ExpectWellFormed(MeterOrientation::kVertical, 16, length, percent);
    }
  }
}

TEST(ArcMeterBlocks, TheInstallersMeterHasTwentyPixelBlocks) {
  // ArcMeter2: 211 x 16, horizontal; nine blocks at 95 %.
  const auto blocks = ArcMeterBlocks(MeterOrientation::kHorizontal, 211, 16, 95);
  ASSERT_EQ(blocks.size(), 9u);
  for (const BlockRect& block : blocks) EXPECT_EQ(block.right - block.left, 20);
}

TEST(ArcMeterBlocks, AFullBarIsDrawnInsideTheDefaultMeter) {
  // The default meter is 150 x 16: nine blocks of its size still end inside
  // it, with room for the frame.
  const auto blocks = ArcMeterBlocks(MeterOrientation::kHorizontal, 150, 16, 99);
  ASSERT_EQ(blocks.size(), 9u);
  EXPECT_LT(blocks.back().right, 150);
  const auto upright = ArcMeterBlocks(MeterOrientation::kVertical, 16, 150, 99);
  ASSERT_EQ(upright.size(), 9u);
  EXPECT_GT(upright.back().top, 0);
}

}  // namespace
}  // namespace hv::ui
