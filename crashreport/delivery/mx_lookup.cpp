#include "crashreport/delivery/mx_lookup.h"

#include <chrono>
#include <cstring>
#include <optional>

#include "crashreport/delivery/dns_message.h"
#include "crashreport/delivery/smtp_client.h"
#include "platform/scoped_socket.h"

namespace hv {
namespace {

using Clock = std::chrono::steady_clock;

bool SameEndpoint(const DnsServer& server, const sockets::Ipv4Address& address, int port) {
  return std::memcmp(server.Address.bytes, address.bytes, 4) == 0 && server.Port == port;
}

// Asks one server; the exchanger, or nothing once it answered without one
// or its time is over.
std::optional<std::string> AskServer(sockets::SocketHandle socket, const DnsServer& server,
                                     const std::string& query, Clock::time_point deadline) {
  if (!sockets::SendDatagram(socket, server.Address, server.Port, query.data(), query.size())
           .ok()) {
    return std::nullopt;
  }
  std::string answer(kMaxDnsAnswer, '\0');
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    bool readable = false;
    if (!sockets::WaitReadable(socket, static_cast<int>(left), readable).ok() || !readable) {
      return std::nullopt;
    }
    std::size_t received = 0;
    sockets::Ipv4Address from;
    int from_port = 0;
    if (!sockets::ReceiveDatagram(socket, answer.data(), answer.size(), received, from, from_port)
             .ok()) {
      return std::nullopt;
    }
    // Datagrams from anyone else are no answer of this server.
    if (!SameEndpoint(server, from, from_port)) continue;
    return ParseMxAnswer(std::string_view(answer).substr(0, received));
  }
}

}  // namespace

int MxPassTimeMs(int budget_ms, int pass) {
  return (budget_ms + 150) / 5 + 50 * pass;
}

std::string LookupMailExchanger(const std::string& domain, const std::vector<DnsServer>& servers,
                                int budget_ms) {
  const std::optional<std::string> query = BuildMxQuery(domain);
  sockets::ScopedSocket socket;
  const bool opened = sockets::OpenDatagramSocket(*socket.receive()).ok();
  if (query && opened && !servers.empty()) {
    for (int pass = 0; pass < kMxLookupPasses; ++pass) {
      const auto pass_end = Clock::now() + std::chrono::milliseconds(MxPassTimeMs(budget_ms, pass));
      const auto share = std::chrono::milliseconds(MxPassTimeMs(budget_ms, pass)) /
                         static_cast<int>(servers.size());
      for (const DnsServer& server : servers) {
        const auto now = Clock::now();
        if (now >= pass_end) break;
        const auto deadline = std::min(pass_end, now + share);
        if (std::optional<std::string> host = AskServer(socket.get(), server, *query, deadline))
          return *host;
      }
    }
  }
  throw ECrashSocketError("Cannot resolve the \"" + domain + "\" MX record.");
}

}  // namespace hv
