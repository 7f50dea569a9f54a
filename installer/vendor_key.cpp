/*
 * Reads a vendor key from PEM text. After trimming, the text must begin with the BEGIN line and
 * end with the END line, and the base64 between them is decoded as a P-256 key.
 */
#include "installer/vendor_key.h"

#include "base/ansi_string.h"

namespace hv {

std::optional<P256PublicKey> P256KeyFromPem(std::string_view pem) {
  constexpr std::string_view kBegin = "-----BEGIN PUBLIC KEY-----";
  constexpr std::string_view kEnd = "-----END PUBLIC KEY-----";
  const std::string text = Trim(pem);
  const std::string_view block = text;
  if (!StartsWith(block, kBegin) || !EndsWith(block, kEnd) ||
      block.size() < kBegin.size() + kEnd.size())
    return std::nullopt;
  // Passes only the text between the two marker lines; the base64 reader skips the line breaks
  // left in it.
  return P256KeyFromBase64(block.substr(kBegin.size(), block.size() - kBegin.size() - kEnd.size()));
}

}  // namespace hv
