// DNS answers come from the network, and a spoofed datagram may say
// anything: the mail exchanger's reader must survive any bytes, and what it
// returns are host names of at most 255 bytes. The query is the one the
// seeds answer (identifier 0x4141, "quorvane.test" MX), so that mutations
// reach past the identifier and question checks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "crashreport/delivery/dns_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string query = *hv::BuildMxQuery("quorvane.test", 0x4141);
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  const auto hosts = hv::ParseMxAnswer(answer, query);
  if (!hosts.empty() && !hv::AnswersQuery(answer, query)) __builtin_trap();
  for (const std::string& host : hosts) {
    if (host.empty() || host.size() > hv::kMaxDnsName) __builtin_trap();
  }
  return 0;
}
