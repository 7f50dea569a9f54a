#pragma once
// Where the extraction meter draws its blocks: one block per full ten
// percent (at most 9), separated by 2-pixel gaps.
#include <vector>

namespace hv::ui {

enum class MeterOrientation { kHorizontal, kVertical };

struct BlockRect {
  int left, top, right, bottom;  // right and bottom exclusive
  bool operator==(const BlockRect&) const = default;
};

// client_width and client_height are the control's client size.
std::vector<BlockRect> ArcMeterBlocks(MeterOrientation orientation, int client_width,
                                      int client_height, int percent);

}  // namespace hv::ui
