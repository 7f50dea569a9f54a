#include "transfer/http/net_ipv4_address.h"

bool ParseDottedQuad(const std::string& text, hv::sockets::Ipv4Address& address) {
  int part = 0;
  int value = -1;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      if (value > 255) return false;
    } else if (c == '.' && value >= 0 && part < 3) {
      address.bytes[part++] = static_cast<unsigned char>(value);
      value = -1;
    } else {
      return false;
    }
  }
  if (part != 3 || value < 0) return false;
  address.bytes[3] = static_cast<unsigned char>(value);
  return true;
}
