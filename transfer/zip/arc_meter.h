#pragma once
// The extraction meter as the extraction component sees it: any progress
// meter. The window layer's TArcMeter is one.
#include "base/progress_meter.h"

using TArcCustomMeter = hv::ProgressMeter;
