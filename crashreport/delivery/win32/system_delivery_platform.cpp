/*
 * Binds the shared delivery platform to Windows: mail goes through Simple MAPI or the mailto
 * handler, and uploads go through WinINet. The clock is GetTickCount, text goes to the clipboard
 * and results are shown in a message box. The DNS servers of the network configuration come from
 * iphlpapi.dll loaded at run time.
 */
#include <windows.h>

#include <iphlpapi.h>

#include "crashreport/delivery/system_platform_base.h"
#include "crashreport/delivery/win32/clipboard.h"
#include "crashreport/delivery/win32/mail_client.h"
#include "crashreport/delivery/win32/wininet_upload.h"
#include "platform/windows/get_function.h"
#include "platform/windows/scoped_handle.h"

namespace hv {
namespace {

// The network configuration's servers: the current one, then the list.
std::vector<std::string> NetworkDnsServers() {
  std::vector<std::string> servers;
  const win32::ScopedModule library(LoadLibraryA("iphlpapi.dll"));
  if (!library) return servers;
  const auto get_params =
      win32::GetFunction<decltype(&::GetNetworkParams)>(library.get(), "GetNetworkParams");
  if (get_params == nullptr) return servers;
  ULONG size = 0;
  // The first call, with no buffer, only reports the size it needs; any other answer means there
  // is nothing to read.
  if (get_params(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return servers;
  std::vector<unsigned char> buffer(size);
  auto* info = reinterpret_cast<PFIXED_INFO>(buffer.data());
  if (get_params(info, &size) != ERROR_SUCCESS) return servers;
  if (info->CurrentDnsServer != nullptr)
    servers.emplace_back(info->CurrentDnsServer->IpAddress.String);
  // The current server is listed first and may appear again in the list; nothing removes repeats.
  for (const IP_ADDR_STRING* entry = &info->DnsServerList; entry != nullptr; entry = entry->Next) {
    servers.emplace_back(entry->IpAddress.String);
  }
  return servers;
}

class WindowsDeliveryPlatform final : public SystemPlatformBase {
 public:
  using SystemPlatformBase::SystemPlatformBase;

  SendOutcome SendThroughMailClient(const MailClientMessage& message) override {
    return win32::SendWithSimpleMapi(message);
  }
  SendOutcome OpenMailtoLink(const std::string& url) override {
    return win32::OpenWithMailtoHandler(url);
  }
  SendOutcome Upload(const UploadJob& job, DeliveryProgress* progress) override {
    return win32::UploadWithWinInet(job, progress);
  }
  // Milliseconds since system start, wrapping to zero after about 49.7 days.
  std::uint32_t TickCount() override { return GetTickCount(); }
  void PutOnClipboard(const std::string& text) override { PutTextOnClipboard(text); }
  void ShowSendResult(const std::string& caption, const std::string& text, bool success) override {
    MessageBoxA(nullptr, text.c_str(), caption.c_str(),
                (success ? MB_ICONINFORMATION : MB_ICONERROR) | MB_OK | MB_TOPMOST | MB_TASKMODAL |
                    MB_SERVICE_NOTIFICATION);
  }

 protected:
  std::vector<std::string> ConfiguredDnsServers() override { return NetworkDnsServers(); }
};

}  // namespace

std::unique_ptr<DeliveryPlatform> MakeSystemDeliveryPlatform(ProgressWindowOpener open_progress) {
  return std::make_unique<WindowsDeliveryPlatform>(std::move(open_progress));
}

}  // namespace hv
