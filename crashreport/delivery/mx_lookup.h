#pragma once
// The mail exchangers of a domain, asked over UDP of the DNS servers in turn
// within a time budget: up to 5 passes, the first lasting (budget + 150) / 5
// ms and each later one 50 ms longer; within a pass each server gets its
// share of the pass's time, and a server that answers without an exchanger
// hands over to the next at once.
#include <string>
#include <vector>

#include "platform/socket_api.h"

namespace hv {

struct DnsServer {
  sockets::Ipv4Address Address;
  int Port = 53;
};

inline constexpr int kMxLookupBudgetMs = 30000;
inline constexpr int kMxLookupPasses = 5;

// The time of pass `pass` (from 0).
int MxPassTimeMs(int budget_ms, int pass);

// The exchangers' host names, lowest preference first; ECrashSocketError
// "Cannot resolve the \"%s\" MX record." when no server names one in time.
std::vector<std::string> LookupMailExchangers(const std::string& domain,
                                              const std::vector<DnsServer>& servers,
                                              int budget_ms = kMxLookupBudgetMs);

}  // namespace hv
