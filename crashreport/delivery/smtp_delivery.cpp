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

}  // namespace

SendOutcome SendSmtpMessage(const SmtpJob& job, const std::vector<DnsServer>& dns_servers,
                            SmtpProgress& progress) {
  const sockets::SocketLibraryUse library;
  try {
    const std::string host =
        job.DirectToExchanger ? LookupMailExchanger(job.Host, dns_servers) : job.Host;
    SmtpEnvelope envelope = job.Envelope;
    envelope.Address = ResolvedHost(host);
    SocketSmtpTransport transport;
    TSmtpClient client(transport);
    client.OnStage([&](TSmtpClient::Stage stage) { progress.Step(StepOf(stage)); });
    client.OnPercent([&](int percent) { progress.Percent(percent); });
    client.Send(envelope);
    return SendOutcome::Sent();
  } catch (const std::exception& error) {
    return SendOutcome::Failed(error.what());
  }
}

}  // namespace hv
