/*
 * Checks GaugePercent against a table: progress over maximum as a whole percent rounded down, so 3
 * of 8 (37.5) gives 37. A maximum of 0 gives 0, and values near the 64-bit limit, whose product by
 * 100 would not fit, still give 99.
 */
#include "ui/gauge_percent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace hv::ui {
namespace {

TEST(GaugePercent, WholePercentCutDown) {
  struct Case {
    const char* reason;
    std::int64_t progress, maximum;
    int percent;
  } const cases[] = {
      {"the run's overall gauge, 1 of 8", 1, 8, 12},
      {"2 of 8", 2, 8, 25},
      {"3 of 8", 3, 8, 37},
      {"5 of 8", 5, 8, 62},
      {"7 of 8", 7, 8, 87},
      {"8 of 8", 8, 8, 100},
      {"maximum 0 (body read until close)", 500, 0, 0},
      {"nothing yet", 0, 4096, 0},
      {"one byte short of the end", 4095, 4096, 99},
      {"sizes beyond 32 bits", 3'000'000'000LL, 6'000'000'000LL, 50},
      {"sizes near the top of the range", std::numeric_limits<std::int64_t>::max() - 1,
       std::numeric_limits<std::int64_t>::max(), 99},
  };
  for (const auto& c : cases) EXPECT_EQ(GaugePercent(c.progress, c.maximum), c.percent) << c.reason;
}

}  // namespace
}  // namespace hv::ui
