/*
 * Fills the buffer from getrandom, looping over partial results and interrupted calls; any other
 * error returns false with the buffer partly filled.
 */
#include "platform/random_source.h"

#include <sys/random.h>

#include <cerrno>

namespace hv {

bool FillRandom(void* buffer, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    const ssize_t got = ::getrandom(bytes, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace hv
