/*
 * Each thread keeps its own count of live TOwnThreadStart objects, so starts can nest and Active
 * holds while any is alive on that thread.
 */
#include "crashreport/callstack/own_thread_start.h"

namespace hv {
namespace {

thread_local int own_thread_starts = 0;

}  // namespace

TOwnThreadStart::TOwnThreadStart() noexcept {
  ++own_thread_starts;
}

TOwnThreadStart::~TOwnThreadStart() noexcept {
  --own_thread_starts;
}

bool TOwnThreadStart::Active() noexcept {
  return own_thread_starts > 0;
}

}  // namespace hv
