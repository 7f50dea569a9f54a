/*
 * Upper-case zero-padded hex; the 17-byte buffer fits sixteen digits plus the terminator.
 */
#include "crashreport/machine/hex_text.h"

#include <cstdio>

namespace hv {

std::string HexText(std::uint64_t value, int digits) {
  char text[17];
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

}  // namespace hv
