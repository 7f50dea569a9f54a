#include "ui/gauge_percent.h"

#include <algorithm>
#include <limits>

namespace hv::ui {

int GaugePercent(std::int64_t progress, std::int64_t maximum) {
  if (maximum <= 0 || progress <= 0) return 0;
  if (progress >= maximum) return 100;
  if (progress < std::numeric_limits<std::int64_t>::max() / 100)
    return static_cast<int>(progress * 100 / maximum);
  // Sizes this large cannot be multiplied first; below the maximum the
  // result stays under 100.
  return static_cast<int>(std::min<std::int64_t>(progress / (maximum / 100), 99));
}

}  // namespace hv::ui
