#pragma once
// Unpredictable bytes from the system's own random source (getrandom on
// Linux, RtlGenRandom on Windows), for values a stranger on the network
// must not guess, such as the identifier of a DNS query.
#include <cstddef>

namespace hv {

// False when the system gives none; the buffer is then not to be used.
[[nodiscard]] bool FillRandom(void* buffer, std::size_t count);

}  // namespace hv
