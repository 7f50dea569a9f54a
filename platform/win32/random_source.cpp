#include "platform/random_source.h"

#include <windows.h>

#include <ntsecapi.h>

#include <algorithm>

namespace hv {

bool FillRandom(void* buffer, std::size_t count) {
  // RtlGenRandom (advapi32's SystemFunction036) is there since Windows XP
  // and needs no provider to be opened first.
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(count, 1u << 20));
    if (!RtlGenRandom(bytes, piece)) return false;
    bytes += piece;
    count -= piece;
  }
  return true;
}

}  // namespace hv
