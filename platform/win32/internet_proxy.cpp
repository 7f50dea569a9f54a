#include "platform/internet_proxy.h"

#include <windows.h>

#include <wininet.h>

#include <cstring>
#include <memory>

namespace hv {

std::optional<std::string> QuerySystemProxyList() {
  // INTERNET_PROXY_INFO followed by the texts it points to, all in one buffer.
  constexpr DWORD kBufferSize = 4096;
  auto buffer = std::make_unique<unsigned char[]>(kBufferSize);
  DWORD length = kBufferSize;
  if (!InternetQueryOptionA(nullptr, INTERNET_OPTION_PROXY, buffer.get(), &length))
    return std::nullopt;
  INTERNET_PROXY_INFO info{};
  std::memcpy(&info, buffer.get(), sizeof info);
  if (info.dwAccessType != INTERNET_OPEN_TYPE_PROXY || info.lpszProxy == nullptr)
    return std::nullopt;
  // The text lies in our buffer; never read past its end.
  const auto* text = reinterpret_cast<const char*>(info.lpszProxy);
  const auto* begin = reinterpret_cast<const char*>(buffer.get());
  if (text < begin || text >= begin + kBufferSize) return std::nullopt;
  return std::string(text, strnlen(text, static_cast<std::size_t>(begin + kBufferSize - text)));
}

}  // namespace hv
