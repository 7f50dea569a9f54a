#include "crashreport/delivery/system_delivery_platform.h"

#include <windows.h>
#include <iphlpapi.h>

#include <cstring>
#include <random>

#include "crashreport/delivery/win32/mail_client.h"
#include "crashreport/delivery/win32/wininet_upload.h"
#include "platform/windows/scoped_handle.h"

namespace hv {
namespace {

bool ParseAddress(const char* text, sockets::Ipv4Address& address) {
  unsigned parts[4] = {};
  char rest = 0;
  if (std::sscanf(text, "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &rest) != 4) return false;
  for (int i = 0; i < 4; ++i) {
    if (parts[i] > 255) return false;
    address.bytes[i] = static_cast<unsigned char>(parts[i]);
  }
  return true;
}

void AddServer(std::vector<DnsServer>& servers, const char* text) {
  DnsServer server;
  if (!ParseAddress(text, server.Address) || std::strcmp(text, "0.0.0.0") == 0) return;
  for (const DnsServer& known : servers) {
    if (std::memcmp(known.Address.bytes, server.Address.bytes, 4) == 0) return;
  }
  servers.push_back(server);
}

// The network configuration's servers: the current one, then the list.
void AddConfiguredServers(std::vector<DnsServer>& servers) {
  const win32::ScopedModule library(LoadLibraryA("iphlpapi.dll"));
  if (!library) return;
  using GetNetworkParamsFn = DWORD(WINAPI*)(PFIXED_INFO, PULONG);
  const auto get_params =
      reinterpret_cast<GetNetworkParamsFn>(reinterpret_cast<void*>(GetProcAddress(library.get(), "GetNetworkParams")));
  if (get_params == nullptr) return;
  ULONG size = 0;
  if (get_params(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return;
  std::vector<unsigned char> buffer(size);
  auto* info = reinterpret_cast<PFIXED_INFO>(buffer.data());
  if (get_params(info, &size) != ERROR_SUCCESS) return;
  if (info->CurrentDnsServer != nullptr) AddServer(servers, info->CurrentDnsServer->IpAddress.String);
  for (const IP_ADDR_STRING* entry = &info->DnsServerList; entry != nullptr; entry = entry->Next) {
    AddServer(servers, entry->IpAddress.String);
  }
}

class WindowsDeliveryPlatform final : public DeliveryPlatform {
 public:
  explicit WindowsDeliveryPlatform(ProgressWindowOpener open_progress) : open_progress_(std::move(open_progress)) {}

  bool SendThroughMailClient(const MailClientMessage& message, std::string& failure) override {
    return win32::SendWithSimpleMapi(message, failure);
  }
  bool OpenMailtoLink(const std::string& url, std::string& failure) override {
    return win32::OpenWithMailtoHandler(url, failure);
  }
  bool Upload(const UploadJob& job, DeliveryProgress* progress, std::string& failure) override {
    return win32::UploadWithWinInet(job, progress, failure);
  }
  std::vector<DnsServer> DnsServers() override {
    std::vector<DnsServer> servers;
    AddConfiguredServers(servers);
    AddServer(servers, HV_MX_FALLBACK_DNS);
    return servers;
  }
  std::string LocalHostName() override {
    std::string name;
    if (!sockets::LocalHostName(name).ok()) return "localhost";
    return name.substr(0, 250);
  }
  std::uint32_t TickCount() override { return GetTickCount(); }
  std::uint16_t RandomBelow65535() override {
    return static_cast<std::uint16_t>(std::uniform_int_distribution<unsigned>(0, 65534)(random_));
  }
  void PutOnClipboard(const std::string& text) override {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
      if (void* bytes = GlobalLock(memory)) {
        std::memcpy(bytes, text.c_str(), text.size() + 1);
        GlobalUnlock(memory);
        // The clipboard owns the memory once it takes it.
        if (SetClipboardData(CF_TEXT, memory) == nullptr) GlobalFree(memory);
      } else {
        GlobalFree(memory);
      }
    }
    CloseClipboard();
  }
  void ShowSendResult(const std::string& caption, const std::string& text, bool success) override {
    MessageBoxA(nullptr, text.c_str(), caption.c_str(),
                (success ? MB_ICONINFORMATION : MB_ICONERROR) | MB_OK | MB_TOPMOST | MB_TASKMODAL |
                    MB_SERVICE_NOTIFICATION);
  }
  std::unique_ptr<DeliveryProgress> OpenProgress(const TCrashModuleOptions& options) override {
    return open_progress_ ? open_progress_(options) : nullptr;
  }

 private:
  ProgressWindowOpener open_progress_;
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace

std::unique_ptr<DeliveryPlatform> MakeSystemDeliveryPlatform(ProgressWindowOpener open_progress) {
  return std::make_unique<WindowsDeliveryPlatform>(std::move(open_progress));
}

}  // namespace hv
