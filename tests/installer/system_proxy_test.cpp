/*
 * GetProxy returns the system proxy text built from ProxyEnable and ProxyServer under the
 * HKEY_CURRENT_USER internet settings, which each case sets for its own scope. A switched-off
 * proxy or a server without a port gives "  :0".
 */
#include <gtest/gtest.h>

#include "installer/proxy_setting.h"
#include "platform/internet_proxy.h"
#include "tests/installer/test_registry.h"

namespace hv {
namespace {

using testing::ScopedRegistryValue;

constexpr char kInternetSettings[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

struct SystemProxyCase {
  const char* why;
  DWORD enable;
  // A monostate deletes the value, so the first case runs with no ProxyServer entry.
  ScopedRegistryValue::Data server;
  std::string expected;
};

// The internet settings are read by WinINet itself, as on a clinic's machine.
TEST(SystemProxyTest, GetProxyReadsTheInternetSettings) {
  const SystemProxyCase cases[] = {
      {"direct connection", 0, std::monostate{}, "  :0"},
      {"proxy switched off keeps its server", 0, std::string("proxy:3128"), "  :0"},
      {"single proxy", 1, std::string("proxy:3128"), "proxy:3128"},
      {"proxy without port", 1, std::string("proxy"), "  :0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ScopedRegistryValue enable{HKEY_CURRENT_USER, kInternetSettings, "ProxyEnable", c.enable};
    ScopedRegistryValue server{HKEY_CURRENT_USER, kInternetSettings, "ProxyServer", c.server};
    EXPECT_EQ(GetProxy(), c.expected);
  }
}

TEST(SystemProxyTest, SplitGivesTheWizardsFields) {
  ScopedRegistryValue enable{HKEY_CURRENT_USER, kInternetSettings, "ProxyEnable", DWORD{1}};
  ScopedRegistryValue server{HKEY_CURRENT_USER, kInternetSettings, "ProxyServer",
                             std::string("proxy.example:8080")};
  // The text GetProxy returns feeds SplitProxyText to give the wizard's host and port.
  const ProxyFields fields = SplitProxyText(GetProxy());
  EXPECT_EQ(fields.host, "proxy.example");
  EXPECT_EQ(fields.port, "8080");
}

}  // namespace
}  // namespace hv
