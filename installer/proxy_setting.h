#pragma once
// The system proxy as the wizard shows it: one "host:port" text, split into
// the host and port fields.
#include <optional>
#include <string>
#include <string_view>

namespace hv {

// The text that stands for "no proxy": an empty host and the port 0.
inline constexpr std::string_view kNoProxy = "  :0";

// Turns the system's proxy list into "host:port": a per-protocol list
// ("ftp=f:21;http=p1:3128;...") gives its HTTP entry; a single entry serves
// every protocol; anything without ":" gives kNoProxy.
std::string ProxyTextFromList(const std::optional<std::string>& list);

// The proxy of the system's internet settings, as ProxyTextFromList gives it.
std::string GetProxy();

struct ProxyFields {
  std::string host;  // before the first ":", trimmed
  std::string port;  // at most 10 characters after the first ":", trimmed
};
ProxyFields SplitProxyText(std::string_view text);

}  // namespace hv
