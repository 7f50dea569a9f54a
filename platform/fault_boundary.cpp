/*
 * Counts the live FaultBoundary objects per thread: each constructor adds one, each destructor
 * removes one, and Inside is true while the count is positive.
 */
#include "platform/fault_boundary.h"

namespace hv {
namespace {

thread_local int boundaries = 0;

}  // namespace

FaultBoundary::FaultBoundary() noexcept {
  ++boundaries;
}

FaultBoundary::~FaultBoundary() noexcept {
  --boundaries;
}

bool FaultBoundary::Inside() noexcept {
  return boundaries > 0;
}

}  // namespace hv
