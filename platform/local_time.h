#pragma once
#include "base/date_time.h"

namespace hv {

// The current local date and time.
DateTime LocalNow();

}  // namespace hv
