/*
 * One-shot SHA-256 that feeds the whole span to a Sha256Hash.
 */
#include "platform/crypto.h"

namespace hv {

Sha256Digest Sha256(std::span<const std::uint8_t> data) {
  Sha256Hash hash;
  hash.Update(data);
  return hash.Finish();
}

}  // namespace hv
