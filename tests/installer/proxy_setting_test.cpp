/*
 * ProxyTextFromList turns a proxy list into the wizard's proxy text, taking the first http= entry
 * when there is one and the whole list otherwise. It gives "  :0" when the list is missing, empty
 * or the chosen entry has no port. SplitProxyText splits that text at the colon into trimmed host
 * and port fields.
 */
#include "installer/proxy_setting.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

struct ProxyCase {
  const char* why;
  std::optional<std::string> list;
  std::string text, host, port;
};

TEST(ProxySettingTest, ListToHostAndPortFields) {
  const ProxyCase cases[] = {
      {"direct connection", std::nullopt, "  :0", "", "0"},
      {"empty list", std::string(), "  :0", "", "0"},
      {"single entry", "proxy.example:8080", "proxy.example:8080", "proxy.example", "8080"},
      {"per protocol, http first", "http=p1:8080;https=p2:443", "p1:8080", "p1", "8080"},
      {"per protocol, http later", "ftp=f:21;http=p1:3128", "p1:3128", "p1", "3128"},
      {"other protocols only: split unchanged", "https=p2:443", "https=p2:443", "https=p2", "443"},
      {"blank-separated list: no \";\"", "http=a:80 https=b:443", "a:80 https=b:443", "a",
       "80 https=b"},
      {"entry without port", "proxy", "  :0", "", "0"},
      {"http entry without port, later entry has one", "http=proxy;https=p2:443", "  :0", "", "0"},
      {"the first http= counts", "http=a:1;http=b:2", "a:1", "a", "1"},
      {"case-sensitive protocol name", "HTTP=a:1;ftp=b:2", "HTTP=a:1;ftp=b:2", "HTTP=a",
       "1;ftp=b:2"},
      {"port cut to 10 characters before trimming", "h: 12345678901234", "h: 12345678901234", "h",
       "123456789"},
      {"blanks around host and port", " proxy : 3128 ", " proxy : 3128 ", "proxy", "3128"},
      {"IPv4 address", "192.0.2.7:3128", "192.0.2.7:3128", "192.0.2.7", "3128"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string text = ProxyTextFromList(c.list);
    EXPECT_EQ(text, c.text);
    // For the port, the text after the colon is cut to 10 characters before trimming: "
    // 12345678901234" becomes " 123456789", then "123456789".
    const ProxyFields fields = SplitProxyText(text);
    EXPECT_EQ(fields.host, c.host);
    EXPECT_EQ(fields.port, c.port);
  }
}

}  // namespace
}  // namespace hv
