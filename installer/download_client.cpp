/*
 * Configures the installer's HTTP client and performs size-capped GETs; FetchWithLimit sets the
 * proxy and body cap on each call, so a cap from an earlier fetch never carries over.
 */
#include "installer/download_client.h"

namespace hv {

void ApplyInstallerClientSettings(TNetHTTP& http) {
  http.MaxLineAction = maException;
  http.ReadTimeout = 0;
  http.AllowCookies = true;
  http.Request.ContentType = "text/html";
  http.Request.Accept = "text/html, */*";
  http.Request.UserAgent = "Mozilla/3.0 (compatible; Quorvane Installer)";
}

void FetchWithLimit(TNetHTTP& http, const std::string& url, const TNetProxyConnectionInfo& proxy,
                    std::int64_t max_body_size, MemoryStream& body) {
  http.ProxyParams = proxy;
  http.MaxBodyLength = max_body_size;
  http.Get(url, body);
}

}  // namespace hv
