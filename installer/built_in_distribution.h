#pragma once
// The distribution servers and the vendor's key the program was built with.
#include "installer/installation_run.h"

namespace hv {

DistributionSettings BuiltInDistribution();

}  // namespace hv
