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

}  // namespace hv
