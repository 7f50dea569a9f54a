// DNS answers come from the network, and a spoofed datagram may say
// anything: the mail exchanger's reader must survive any bytes, and what it
// returns is a host name of at most 255 bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crashreport/delivery/dns_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto host = hv::ParseMxAnswer(std::string_view(reinterpret_cast<const char*>(data), size));
  if (host && (host->empty() || host->size() > hv::kMaxDnsName)) __builtin_trap();
  return 0;
}
