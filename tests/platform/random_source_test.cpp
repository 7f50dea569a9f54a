#include "platform/random_source.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>

namespace hv {
namespace {

TEST(RandomSource, EachFillGivesOtherBytes) {
  std::set<std::array<std::uint8_t, 16>> fills;
  for (int i = 0; i < 4; ++i) {
    std::array<std::uint8_t, 16> bytes{};
    ASSERT_TRUE(FillRandom(bytes.data(), bytes.size()));
    fills.insert(bytes);
  }
  // Two equal fills of 128 random bits: once in 2^125 runs.
  EXPECT_EQ(fills.size(), 4u);
}

}  // namespace
}  // namespace hv
