#pragma once
// The HTTP client as the installer sets it up, so that the tools for support
// staff and the tests send the installer's requests byte for byte, and the
// installer's downloads.
#include <cstdint>
#include <string>

#include "base/memory_stream.h"
#include "transfer/http/net_http.h"

namespace hv {

// The largest body the installer takes at all, a program archive's.
inline constexpr std::int64_t kMaxDownloadSize = TNetTCPConnection::kUntilCloseMaximum;

// Its request headers (content type, accepted types, user agent), cookies
// allowed, no read time-out, and an over-long reply line raises.
void ApplyInstallerClientSettings(TNetHTTP& http);

// GETs url whole into body, through the proxy when it names a server. A body
// over max_body_size bytes is refused (ENetHTTPProtocolException) as soon as
// its announced length or its bytes go beyond it, so that a file known to be
// small is never read at the size of a program archive.
void FetchWithLimit(TNetHTTP& http, const std::string& url, const TNetProxyConnectionInfo& proxy,
                    std::int64_t max_body_size, MemoryStream& body);

}  // namespace hv
