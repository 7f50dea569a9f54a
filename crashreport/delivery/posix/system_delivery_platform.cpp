/*
 * Provides the portable build's delivery platform. MakeSystemDeliveryPlatform creates it with the
 * progress window opener.
 */
#include <chrono>
#include <fstream>
#include <sstream>

#include "crashreport/delivery/system_platform_base.h"

namespace hv {
namespace {

// The portable build has no mail client, mail handler, upload library,
// clipboard or message boxes: those ways fail with their own texts, SMTP and
// the MX lookup work as on Windows.
class PosixDeliveryPlatform final : public SystemPlatformBase {
 public:
  using SystemPlatformBase::SystemPlatformBase;

  SendOutcome SendThroughMailClient(const MailClientMessage&) override {
    return SendOutcome::Failed("Cannot open the MAPI dll.");
  }
  SendOutcome OpenMailtoLink(const std::string&) override {
    return SendOutcome::Failed("No mail handler is registered.");
  }
  SendOutcome Upload(const UploadJob& job, DeliveryProgress*) override {
    // The failure text names the job's protocol; any web mode other than FTP and HTTPS is named
    // HTTP.
    return SendOutcome::Failed(UploadLibraryMissingText(job.WebMode == WebMode::kFtp     ? "FTP"
                                                        : job.WebMode == WebMode::kHttps ? "HTTPS"
                                                                                         : "HTTP"));
  }
  std::uint32_t TickCount() override {
    // Steady-clock milliseconds truncated to 32 bits, so the value wraps after 2^32 ms, about 49.7
    // days.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  }
  void PutOnClipboard(const std::string&) override {}
  void ShowSendResult(const std::string&, const std::string&, bool) override {}

 protected:
  std::vector<std::string> ConfiguredDnsServers() override {
    std::vector<std::string> servers;
    std::ifstream config("/etc/resolv.conf");
    for (std::string line; std::getline(config, line);) {
      std::istringstream words(line);
      std::string keyword, address;
      if (words >> keyword >> address && keyword == "nameserver") servers.push_back(address);
    }
    return servers;
  }
};

}  // namespace

std::unique_ptr<DeliveryPlatform> MakeSystemDeliveryPlatform(ProgressWindowOpener open_progress) {
  return std::make_unique<PosixDeliveryPlatform>(std::move(open_progress));
}

}  // namespace hv
