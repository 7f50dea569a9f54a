#pragma once
// Rules of the dispatch step that do not depend on the system: which
// exceptions it passes over, and what the waiting thread does with each
// window message while a report runs.
#include <cstdint>
#include <string>

namespace hv {

// A COM-style method's exception was reported when it was first raised;
// its message then starts with this.
inline constexpr const char* kSafeCallPrefix = "[SafeCall Exception]: ";
bool IsSafeCallMessage(const std::string& message);

// At most this many messages are handled per pass of the wait.
inline constexpr int kMessagesPerWaitPass = 11;
// The wait's pass, and the report thread's wait for an event call to run.
inline constexpr std::uint32_t kWaitPassMilliseconds = 10;

enum class WaitingMessage {
  kDispatch,  // translated and dispatched
  kBeep,      // user input: removed and answered with a beep
  kDrop,      // the quit message: removed and dropped
};
WaitingMessage ClassifyWaitingMessage(std::uint32_t message);

}  // namespace hv
