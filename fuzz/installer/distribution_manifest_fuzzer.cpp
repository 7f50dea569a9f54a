// The digest list is read only once its signature holds, yet its reader and
// the key reader must survive any bytes; a list that is read must write back
// to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "installer/distribution_manifest.h"
#include "installer/vendor_key.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  hv::P256KeyFromPem(text);
  try {
    const auto manifest = hv::DistributionManifest::Parse(text);
    std::string written;
    for (const auto& [path, digest] : manifest.Entries()) written += hv::ManifestLine(digest, path);
    if (hv::DistributionManifest::Parse(written).Entries() != manifest.Entries()) std::abort();
  } catch (const hv::EManifestInvalid&) {
  }
  return 0;
}
