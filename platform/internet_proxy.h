#pragma once
// The web proxy that the system's internet settings give, as the Windows
// internet functions report it.
#include <optional>
#include <string>

namespace hv {

// The proxy list text ("host:port" or "http=host:port;https=...") when the
// settings name a proxy; nothing for a direct connection, automatic
// configuration, or when the lookup fails.
std::optional<std::string> QuerySystemProxyList();

}  // namespace hv
