/*
 * Puts what every system platform shares on top of DeliveryPlatform: SMTP sends get a deduplicated
 * DNS server list only for direct jobs, and random numbers come from one generator seeded once per
 * platform object.
 */
#include "crashreport/delivery/system_platform_base.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "crashreport/delivery/smtp_delivery.h"

namespace hv {

SystemPlatformBase::SystemPlatformBase(ProgressWindowOpener open_progress)
    : open_progress_(std::move(open_progress)) {}

bool ParseIpv4Address(std::string_view text, sockets::Ipv4Address& address) {
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    unsigned part = 256;
    const auto [next, error] = std::from_chars(at, end, part);
    if (error != std::errc() || next == at || part > 255) return false;
    address.bytes[i] = static_cast<unsigned char>(part);
    at = next;
    if (i < 3 && (at == end || *at++ != '.')) return false;
  }
  return at == end;
}

std::vector<DnsServer> SystemPlatformBase::DnsServers() {
  std::vector<std::string> addresses = ConfiguredDnsServers();
  addresses.emplace_back(HV_MX_FALLBACK_DNS);
  std::vector<DnsServer> servers;
  for (const std::string& text : addresses) {
    DnsServer server;
    if (!ParseIpv4Address(text, server.Address) || text == "0.0.0.0") continue;
    const bool known = std::any_of(servers.begin(), servers.end(), [&](const DnsServer& other) {
      return std::memcmp(other.Address.bytes, server.Address.bytes, 4) == 0;
    });
    if (!known) servers.push_back(server);
  }
  return servers;
}

SendOutcome SystemPlatformBase::SendBySmtp(const SmtpJob& job, SmtpProgress& progress) {
  // Only a direct job needs the exchanger lookup, so other jobs skip reading the network
  // configuration.
  return SendSmtpMessage(job, job.DirectToExchanger ? DnsServers() : std::vector<DnsServer>(),
                         progress);
}

std::string SystemPlatformBase::LocalHostName() {
  std::string name;
  if (!sockets::LocalHostName(name).ok()) return "localhost";
  return name.substr(0, 250);
}

std::uint16_t SystemPlatformBase::RandomBelow65535() {
  return static_cast<std::uint16_t>(std::uniform_int_distribution<unsigned>(0, 65534)(random_));
}

std::unique_ptr<DeliveryProgress> SystemPlatformBase::OpenProgress(
    const TCrashModuleOptions& options) {
  return open_progress_ ? open_progress_(options) : nullptr;
}

}  // namespace hv
