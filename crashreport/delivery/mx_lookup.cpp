#include "crashreport/delivery/mx_lookup.h"

#include <chrono>
#include <cstring>
#include <optional>

#include "crashreport/delivery/dns_message.h"
#include "crashreport/delivery/smtp_client.h"
#include "platform/random_source.h"
#include "platform/scoped_socket.h"

namespace hv {
namespace {

using Clock = std::chrono::steady_clock;

bool SameEndpoint(const DnsServer& server, const sockets::Ipv4Address& address, int port) {
  return std::memcmp(server.Address.bytes, address.bytes, 4) == 0 && server.Port == port;
}

// Asks one server; its exchangers, or none once it answered without one
// or its time is over.
std::vector<std::string> AskServer(sockets::SocketHandle socket, const DnsServer& server,
                                   const std::string& query, Clock::time_point deadline) {
  if (!sockets::SendDatagram(socket, server.Address, server.Port, query.data(), query.size())
           .ok()) {
    return {};
  }
  std::string answer(kMaxDnsAnswer, '\0');
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return {};
    bool readable = false;
    if (!sockets::WaitReadable(socket, static_cast<int>(left), readable).ok() || !readable) {
      return {};
    }
    std::size_t received = 0;
    sockets::Ipv4Address from;
    int from_port = 0;
    if (!sockets::ReceiveDatagram(socket, answer.data(), answer.size(), received, from, from_port)
             .ok()) {
      return {};
    }
    // Datagrams from anyone else, and answers to another query (a late
    // one, or a forged one), are no answer of this server: it may still
    // send its own.
    const std::string_view datagram = std::string_view(answer).substr(0, received);
    if (!SameEndpoint(server, from, from_port) || !AnswersQuery(datagram, query)) continue;
    return ParseMxAnswer(datagram, query);
  }
}

// A query identifier nobody off the path to the server can guess, so that
// a forged answer is refused.
std::optional<std::uint16_t> RandomQueryId() {
  std::uint16_t id = 0;
  if (!FillRandom(&id, sizeof id)) return std::nullopt;
  return id;
}

}  // namespace

int MxPassTimeMs(int budget_ms, int pass) {
  return (budget_ms + 150) / 5 + 50 * pass;
}

std::vector<std::string> LookupMailExchangers(const std::string& domain,
                                              const std::vector<DnsServer>& servers,
                                              int budget_ms) {
  const std::optional<std::uint16_t> id = RandomQueryId();
  const std::optional<std::string> query = id ? BuildMxQuery(domain, *id) : std::nullopt;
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
        std::vector<std::string> hosts = AskServer(socket.get(), server, *query, deadline);
        if (!hosts.empty()) return hosts;
      }
    }
  }
  throw ECrashSocketError("Cannot resolve the \"" + domain + "\" MX record.");
}

}  // namespace hv
