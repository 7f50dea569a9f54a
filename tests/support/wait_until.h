#pragma once
// Tests wait for conditions (a window, a file, an answer), never for a fixed
// time: a loaded machine only makes them slower, never wrong.
#include <chrono>
#include <functional>

namespace hv::testing {

// Polls until the condition holds; false once the limit has passed without.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace hv::testing
