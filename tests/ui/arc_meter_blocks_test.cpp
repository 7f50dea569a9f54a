#include "ui/arc_meter_blocks.h"

#include <gtest/gtest.h>

namespace hv::ui {
namespace {

TEST(ArcMeterBlocks, InstallerMeterHasTwentyPixelBlocksWithTwoPixelGaps) {
  // 211 x 16: size (212 - 20) / 10 + 1 = 20.
  auto blocks = ArcMeterBlocks(MeterOrientation::kHorizontal, 211, 16, 45);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0], (BlockRect{1, 1, 21, 16}));
  EXPECT_EQ(blocks[1], (BlockRect{23, 1, 43, 16}));
  EXPECT_EQ(blocks[3], (BlockRect{67, 1, 87, 16}));
}

TEST(ArcMeterBlocks, OneBlockPerFullTenPercent) {
  const std::pair<int, size_t> cases[] = {{0, 0}, {9, 0}, {10, 1}, {55, 5}, {99, 9}};
  for (auto [percent, count] : cases)
    EXPECT_EQ(ArcMeterBlocks(MeterOrientation::kHorizontal, 150, 16, percent).size(), count) << percent << "%";
}

TEST(ArcMeterBlocks, NineBlocksStayInsideTheDefaultMeter) {
  auto blocks = ArcMeterBlocks(MeterOrientation::kHorizontal, 150, 16, 99);
  // size (151 - 20) / 10 + 1 = 14; the ninth block ends at 8*16+1+14 = 143.
  EXPECT_EQ(blocks.back(), (BlockRect{129, 1, 143, 16}));
}

TEST(ArcMeterBlocks, VerticalBlocksGrowUpFromTheBottom) {
  // 16 x 150 upright: size (151 - 11) / 10 + 1 = 15.
  auto blocks = ArcMeterBlocks(MeterOrientation::kVertical, 16, 150, 20);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0], (BlockRect{2, 135, 15, 150}));
  EXPECT_EQ(blocks[1], (BlockRect{2, 119, 15, 134}));
}

}  // namespace
}  // namespace hv::ui
