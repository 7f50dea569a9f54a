#pragma once
// What the Windows and the POSIX delivery platforms share: SMTP with the DNS
// servers in order (the configured ones, then the fixed public one), the
// host name, the random numbers of boundaries and the progress window of
// the dialog.
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "crashreport/delivery/mx_lookup.h"
#include "crashreport/delivery/system_delivery_platform.h"

namespace hv {

class SystemPlatformBase : public DeliveryPlatform {
 public:
  explicit SystemPlatformBase(ProgressWindowOpener open_progress);

  SendOutcome SendBySmtp(const SmtpJob& job, SmtpProgress& progress) final;
  std::string LocalHostName() final;
  std::uint16_t RandomBelow65535() final;
  std::unique_ptr<DeliveryProgress> OpenProgress(const TCrashModuleOptions& options) final;

  std::vector<DnsServer> DnsServers();

 protected:
  // The network configuration's DNS servers as dotted addresses, the
  // current one first.
  virtual std::vector<std::string> ConfiguredDnsServers() = 0;

 private:
  ProgressWindowOpener open_progress_;
  std::mt19937 random_{std::random_device{}()};
};

// "a.b.c.d"; false for anything else.
[[nodiscard]] bool ParseIpv4Address(std::string_view text, sockets::Ipv4Address& address);

}  // namespace hv
