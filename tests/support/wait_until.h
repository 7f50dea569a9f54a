#pragma once
// Tests wait for conditions (a window, a file, an answer), never for a fixed
// time: a loaded machine only makes them slower, never wrong.
#include <chrono>
#include <functional>

namespace hv::testing {

// Polls until the condition holds; false once the limit has passed without.
// The default limit is generous: a condition met returns at once, and only a
// failing test waits it out, so a loaded machine never fails a good test.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace hv::testing
