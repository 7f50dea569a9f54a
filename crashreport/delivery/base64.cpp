/*
 * Encodes bytes as Base64 text, turning each three bytes into four characters of six bits each and
 * padding the last group with "=". Base64Lines then cuts that text into lines ended by CRLF.
 */
#include "crashreport/delivery/base64.h"

#include <algorithm>

namespace hv {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string text;
  // Every started group of three bytes gives four characters, so 5 bytes reserve 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned group = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
    text += kAlphabet[group >> 18];
    text += kAlphabet[(group >> 12) & 63];
    text += kAlphabet[(group >> 6) & 63];
    text += kAlphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // A leftover of one or two bytes fills the high bits of a group: "Ma" gives 0x4D6100, which is
    // encoded as "TWE=".
    unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    text += kAlphabet[group >> 18];
    text += kAlphabet[(group >> 12) & 63];
    text += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

std::string Base64Lines(std::string_view bytes, std::size_t line_length) {
  const std::string encoded = Base64Encode(bytes);
  std::string text;
  // Room for the text plus a CRLF after each full line.
  text.reserve(encoded.size() + encoded.size() / line_length * 2 + 2);
  for (std::size_t start = 0; start < encoded.size(); start += line_length) {
    const std::size_t length = std::min(line_length, encoded.size() - start);
    text.append(encoded, start, length);
    // Only full lines end in CRLF: 100 characters in lines of 76 give 76 characters, a CRLF, then
    // 24 characters.
    if (length == line_length) text += "\r\n";
  }
  return text;
}

}  // namespace hv
