// The shrink code table against a plain model that sweeps the whole table at
// every partial clear, as the application note describes it.
#include "transfer/zip/shrink_table.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using hv::ShrinkTable;

class SweepingModel {
 public:
  SweepingModel() : parent_(ShrinkTable::kSize, ShrinkTable::kNoCode), used_(ShrinkTable::kSize) {
    for (unsigned c = 0; c < 256; ++c) used_[c] = true;
  }
  int Add(int parent) {
    unsigned code = ShrinkTable::kFirstString;
    while (code < ShrinkTable::kSize && used_[code]) ++code;
    if (code == ShrinkTable::kSize) return ShrinkTable::kNoCode;
    parent_[code] = parent;
    used_[code] = true;
    return static_cast<int>(code);
  }
  void PartialClear() {
    std::vector<bool> is_parent(ShrinkTable::kSize);
    for (unsigned c = ShrinkTable::kFirstString; c < ShrinkTable::kSize; ++c)
      if (used_[c] && parent_[c] >= 0) is_parent[static_cast<unsigned>(parent_[c])] = true;
    for (unsigned c = ShrinkTable::kFirstString; c < ShrinkTable::kSize; ++c)
      if (!is_parent[c]) {
        used_[c] = false;
        parent_[c] = ShrinkTable::kNoCode;
      }
  }
  bool IsUsed(unsigned code) const { return used_[code]; }
  int Parent(unsigned code) const { return parent_[code]; }

 private:
  std::vector<int> parent_;
  std::vector<bool> used_;
};

TEST(ShrinkTable, PartialClearFreesCodesWithoutChildrenAndReusesTheLowest) {
  ShrinkTable table;
  EXPECT_EQ(table.Add('A', 'B'), 257);  // AB
  EXPECT_EQ(table.Add(257, 'C'), 258);  // ABC
  EXPECT_EQ(table.Add(258, 'D'), 259);  // ABCD
  EXPECT_EQ(table.Add('A', 'E'), 260);  // AE
  table.PartialClear();
  EXPECT_TRUE(table.IsUsed(257));
  EXPECT_TRUE(table.IsUsed(258));
  EXPECT_FALSE(table.IsUsed(259)) << "no code follows ABCD";
  EXPECT_FALSE(table.IsUsed(260));
  EXPECT_EQ(table.Parent(259), ShrinkTable::kNoCode);
  EXPECT_EQ(table.Add(258, 'X'), 259);
  EXPECT_EQ(table.Add('A', 'Y'), 260);
  EXPECT_EQ(table.Add('A', 'Z'), 261);
  table.PartialClear();
  table.PartialClear();  // the second clear frees what the first made childless
  EXPECT_FALSE(table.IsUsed(258));
  EXPECT_TRUE(table.IsUsed(257)) << "ABC was still its child at the second clear";
}

// Random adds (whose parent may be any code, a freed one too, as a damaged
// member gives) and clears: the table and the model agree at every step.
TEST(ShrinkTable, AgreesWithTheSweepingModel) {
  std::mt19937 random(13);
  ShrinkTable table;
  SweepingModel model;
  for (int step = 0; step < 40000; ++step) {
    if (random() % 50 == 0) {
      table.PartialClear();
      model.PartialClear();
      for (unsigned c = ShrinkTable::kFirstString; c < ShrinkTable::kSize; ++c) {
        ASSERT_EQ(table.IsUsed(c), model.IsUsed(c)) << "code " << c << " at step " << step;
        ASSERT_EQ(table.Parent(c), model.Parent(c)) << "code " << c << " at step " << step;
      }
      continue;
    }
    const int parent = static_cast<int>(random() % ShrinkTable::kSize);
    ASSERT_EQ(table.Add(parent, 'x'), model.Add(parent)) << "step " << step;
  }
}

}  // namespace
