#pragma once
// The whole percentage a progress gauge shows.
#include <cstdint>

namespace hv::ui {

// progress x 100 / maximum, the fraction cut off; 0 for a maximum of 0.
int GaugePercent(std::int64_t progress, std::int64_t maximum);

}  // namespace hv::ui
