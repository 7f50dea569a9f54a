/*
 * Reduces the system's proxy list to one host:port text.
 */
#include "installer/proxy_setting.h"
#include "platform/internet_proxy.h"

namespace hv {

std::string GetProxy() {
  return ProxyTextFromList(QuerySystemProxyList());
}

}  // namespace hv
