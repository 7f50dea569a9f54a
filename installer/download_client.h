#pragma once
// The HTTP client as the installer sets it up, so that the tools for support
// staff and the tests send the installer's requests byte for byte.
#include "transfer/http/net_http.h"

namespace hv {

// Its request headers (content type, accepted types, user agent), cookies
// allowed, no read time-out, and an over-long reply line raises.
void ApplyInstallerClientSettings(TNetHTTP& http);

}  // namespace hv
