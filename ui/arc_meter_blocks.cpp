#include "ui/arc_meter_blocks.h"

namespace hv::ui {

// The drawing works on the client size plus one in each direction, as the
// meter always has.
std::vector<BlockRect> ArcMeterBlocks(MeterOrientation orientation, int client_width,
                                      int client_height, int percent) {
  int width = client_width + 1;
  int height = client_height + 1;
  int count = percent / 10;
  std::vector<BlockRect> blocks;
  if (count <= 0) return blocks;
  if (orientation == MeterOrientation::kHorizontal) {
    int size = (width - 20) / 10 + 1;
    for (int i = 0; i < count; ++i) {
      int left = i * 2 + i * size + 1;
      blocks.push_back({left, 1, left + size, height - 1});
    }
  } else {
    int size = (height - 11) / 10 + 1;
    int bottom = height;
    for (int i = 0; i < count; ++i) {
      int lower = bottom - i - i * size - 1;
      blocks.push_back({2, lower - size, width - 2, lower});
    }
  }
  return blocks;
}

}  // namespace hv::ui
