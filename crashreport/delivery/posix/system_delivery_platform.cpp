#include "crashreport/delivery/system_delivery_platform.h"

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

namespace hv {
namespace {

bool ParseAddress(const std::string& text, sockets::Ipv4Address& address) {
  std::istringstream in(text);
  unsigned parts[4] = {};
  char dot = 0;
  for (int i = 0; i < 4; ++i) {
    if (!(in >> parts[i]) || parts[i] > 255 || (i < 3 && (!(in >> dot) || dot != '.'))) return false;
    address.bytes[i] = static_cast<unsigned char>(parts[i]);
  }
  return in.peek() == std::char_traits<char>::eof();
}

// The portable build has no mail client, mail handler, upload library,
// clipboard or message boxes: those ways fail with their own texts, SMTP and
// the MX lookup work as on Windows.
class PosixDeliveryPlatform final : public DeliveryPlatform {
 public:
  explicit PosixDeliveryPlatform(ProgressWindowOpener open_progress) : open_progress_(std::move(open_progress)) {}

  bool SendThroughMailClient(const MailClientMessage&, std::string& failure) override {
    failure = "Cannot open the MAPI dll.";
    return false;
  }
  bool OpenMailtoLink(const std::string&, std::string& failure) override {
    failure = "No mail handler is registered.";
    return false;
  }
  bool Upload(const UploadJob& job, DeliveryProgress*, std::string& failure) override {
    failure = UploadLibraryMissingText(job.WebMode == 3 ? "FTP" : job.WebMode == 2 ? "HTTPS" : "HTTP");
    return false;
  }
  std::vector<DnsServer> DnsServers() override {
    std::vector<DnsServer> servers;
    std::ifstream config("/etc/resolv.conf");
    std::string keyword, address;
    for (std::string line; std::getline(config, line);) {
      std::istringstream words(line);
      DnsServer server;
      if (words >> keyword >> address && keyword == "nameserver" && ParseAddress(address, server.Address)) {
        servers.push_back(server);
      }
    }
    DnsServer fallback;
    if (ParseAddress(HV_MX_FALLBACK_DNS, fallback.Address)) servers.push_back(fallback);
    return servers;
  }
  std::string LocalHostName() override {
    std::string name;
    if (!sockets::LocalHostName(name).ok()) return "localhost";
    return name.substr(0, 250);
  }
  std::uint32_t TickCount() override {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  }
  std::uint16_t RandomBelow65535() override {
    return static_cast<std::uint16_t>(std::uniform_int_distribution<unsigned>(0, 65534)(random_));
  }
  void PutOnClipboard(const std::string&) override {}
  void ShowSendResult(const std::string&, const std::string&, bool) override {}
  std::unique_ptr<DeliveryProgress> OpenProgress(const TCrashModuleOptions& options) override {
    return open_progress_ ? open_progress_(options) : nullptr;
  }

 private:
  ProgressWindowOpener open_progress_;
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace

std::unique_ptr<DeliveryPlatform> MakeSystemDeliveryPlatform(ProgressWindowOpener open_progress) {
  return std::make_unique<PosixDeliveryPlatform>(std::move(open_progress));
}

}  // namespace hv
