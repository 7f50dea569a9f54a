#include "crashreport/delivery/smtp_delivery.h"

#include "platform/scoped_socket.h"

namespace hv {
namespace {

DeliveryStep StepOf(TSmtpClient::Stage stage) {
  switch (stage) {
    case TSmtpClient::Stage::kConnecting: return DeliveryStep::kConnecting;
    case TSmtpClient::Stage::kConnected: return DeliveryStep::kConnected;
    case TSmtpClient::Stage::kSending: break;
  }
  return DeliveryStep::kSending;
}

sockets::Ipv4Address ResolvedHost(const std::string& host) {
  sockets::Ipv4Address address;
  const sockets::SocketStatus resolved = sockets::ResolveHostName(host, address);
  if (!resolved.ok()) {
    std::string text = sockets::SocketErrorText(resolved.error);
    if (text.empty()) text = "Socket error # " + std::to_string(resolved.error);
    throw ECrashSocketError("Connection error: \"" + text + "\"");
  }
  return address;
}

// One message over one connection to `host`.
void SendTo(const std::string& host, const SmtpJob& job, SmtpProgress& progress,
            const SmtpTimings& timings, bool& reached) {
  SmtpEnvelope envelope = job.Envelope;
  envelope.Address = ResolvedHost(host);
  SocketSmtpTransport transport;
  TSmtpClient client(transport, timings);
  client.OnStage([&](TSmtpClient::Stage stage) {
    reached = stage != TSmtpClient::Stage::kConnecting;
    progress.Step(StepOf(stage));
  });
  client.OnPercent([&](int percent) { progress.Percent(percent); });
  client.Send(envelope);
}

// A domain's exchangers are tried in their preference order while they
// cannot be reached; one that took the conversation has answered for the
// message. Three are enough to pass a primary and a backup that are down,
// without trying each of a long list for a minute.
constexpr std::size_t kExchangersTried = 3;

}  // namespace

SendOutcome SendSmtpMessage(const SmtpJob& job, const std::vector<DnsServer>& dns_servers,
                            SmtpProgress& progress, const SmtpTimings& timings) {
  const sockets::SocketLibraryUse library;
  try {
    if (!job.DirectToExchanger) {
      bool reached = false;
      SendTo(job.Host, job, progress, timings, reached);
      return SendOutcome::Sent();
    }
    std::vector<std::string> exchangers = LookupMailExchangers(job.Host, dns_servers);
    if (exchangers.size() > kExchangersTried) exchangers.resize(kExchangersTried);
    for (std::size_t i = 0;; ++i) {
      bool reached = false;
      try {
        SendTo(exchangers[i], job, progress, timings, reached);
        return SendOutcome::Sent();
      } catch (const std::exception&) {
        if (reached || i + 1 == exchangers.size()) throw;
      }
    }
  } catch (const std::exception& error) {
    return SendOutcome::Failed(error.what());
  }
}

}  // namespace hv
