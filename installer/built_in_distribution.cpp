#include "installer/built_in_distribution.h"

#include <optional>
#include <string_view>

#include "installer/vendor_key.h"

namespace hv {
namespace {

// The distribution servers are build settings (HV_PRIMARY_SERVER,
// HV_FALLBACK_SERVER, HV_SERVER_PORT): the test builds point them at loopback
// on a port of their own, so they need neither port 80 nor administrator
// rights; on the standard port the URLs name no port at all.
constexpr char kPrimaryServer[] = HV_PRIMARY_SERVER;
constexpr char kFallbackServer[] = HV_FALLBACK_SERVER;
constexpr int kServerPort = HV_SERVER_PORT;
static_assert(kServerPort > 0 && kServerPort <= 65535);

// The vendor's public key is a build setting too (HV_VENDOR_PUBLIC_KEY): the
// base64 text of its PEM file, read here at compile time.
constexpr std::string_view kVendorKeyText = HV_VENDOR_PUBLIC_KEY;
constexpr std::optional<P256PublicKey> kVendorKey = P256KeyFromBase64(kVendorKeyText);
static_assert(kVendorKeyText.empty() || kVendorKey.has_value(),
              "HV_VENDOR_PUBLIC_KEY is no P-256 public key");

}  // namespace

DistributionSettings BuiltInDistribution() {
  return {kPrimaryServer, kFallbackServer, kServerPort, kVendorKey};
}

}  // namespace hv
