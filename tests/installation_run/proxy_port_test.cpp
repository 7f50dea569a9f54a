/*
 * Checks ProxyPortFromText on typed texts. Blanks around the port are trimmed, and the leading
 * number is read while the rest is ignored. A decimal half rounds to the even neighbour and an
 * exponent counts. A text with no leading number, or a value beyond int, gives 0.
 */
#include "installer/proxy_port.h"

#include <gtest/gtest.h>

#include <string>

namespace hv {
namespace {

struct PortCase {
  const char* text;
  int port;
  const char* why;
};

class ProxyPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(ProxyPort, ReadsTheTypedPort) {
  const PortCase& c = GetParam();
  // The case's why names it when the check fails.
  EXPECT_EQ(ProxyPortFromText(c.text), c.port) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ProxyPort,
    ::testing::Values(PortCase{"8080", 8080, "a plain port"},
                      PortCase{"  3128\t", 3128, "blanks and tabs around it are trimmed"},
                      PortCase{"8080 (proxy de la clinique)", 8080, "the leading number counts"},
                      PortCase{"port 8080", 0, "no leading number"}, PortCase{"", 0, "empty field"},
                      PortCase{"80.5", 80, "a half goes to the even neighbour below"},
                      PortCase{"81.5", 82, "a half goes to the even neighbour above"},
                      PortCase{"80.51", 81, "above the half rounds up"},
                      PortCase{"1e3", 1000, "an exponent is part of the number"},
                      PortCase{"1e20", 0,
                               "beyond int: no port rather than an undefined conversion"}));

}  // namespace
}  // namespace hv
