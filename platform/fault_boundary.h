#pragma once
// Code that hands whatever escapes it to the application's handler (the
// window layer's window procedure) marks itself on the running thread as a
// fault boundary. An OS fault (an access violation, a division by zero)
// raised inside one can be turned into a C++ exception at the faulting
// instruction and unwind like any failure to that boundary, where the
// program goes on; outside every boundary, a fault takes the process's
// last-chance path.
#include "base/thread_nesting.h"

namespace hv {

class FaultBoundary : public ThreadNesting<FaultBoundary> {
 public:
  // Whether the calling thread runs inside at least one boundary.
  static bool Inside() noexcept { return Active(); }
};

}  // namespace hv
