/*
 * Reads and writes the digest list, one line per file: 64 lower-case hex digits, two blanks, a
 * path starting with '/', then CR LF. Parse walks the text line by line and throws
 * EManifestInvalid, naming the 1-based line, at the first line that breaks a rule or repeats a
 * path. ManifestLine writes that same shape, so lines written from parsed entries parse back to
 * the same entries.
 */
#include "installer/distribution_manifest.h"

#include <optional>

namespace hv {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr std::string_view kSeparator = "  ";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kHexLength = 2 * kSha256Size;

// Upper-case digits are refused, so each digest has exactly one written form.
std::optional<int> LowerHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

std::optional<Sha256Digest> DigestFromHex(std::string_view hex) {
  if (hex.size() != kHexLength) return std::nullopt;
  Sha256Digest digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const auto high = LowerHexValue(hex[2 * i]);
    const auto low = LowerHexValue(hex[2 * i + 1]);
    if (!high || !low) return std::nullopt;
    // For example, hex "a3" gives high 10 and low 3, so the byte is 0xA3.
    digest[i] = static_cast<std::uint8_t>(*high << 4 | *low);
  }
  return digest;
}

[[noreturn]] void Refuse(std::size_t line_number, const std::string& reason) {
  throw EManifestInvalid("manifest line " + std::to_string(line_number) + ": " + reason);
}

}  // namespace

bool IsManifestPath(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.size() > kMaxManifestPathLength) return false;
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte >= 0x7F) return false;
  }
  // Files only, each named one way: no empty, "." or ".." segment, so that
  // a path read from the list never leaves the folder it is taken in.
  for (std::string_view rest = path.substr(1);;) {
    // Each pass takes the text up to the next slash; for "/a/b" the segments are "a" then "b",
    // while a trailing slash leaves an empty last segment, which is refused.
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

DistributionManifest DistributionManifest::Parse(std::string_view text) {
  if (text.size() > kMaxManifestSize)
    throw EManifestInvalid("manifest of " + std::to_string(text.size()) + " bytes, more than " +
                           std::to_string(kMaxManifestSize));
  DistributionManifest manifest;
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    // A last line without CR LF is refused, and an empty text gives a manifest with no entries.
    const std::size_t end = text.find(kLineEnd);
    if (end == std::string_view::npos) Refuse(line_number, "does not end in CR LF");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + kLineEnd.size());
    // A lone CR or LF inside the line would let two readers disagree on
    // where lines begin.
    if (line.find_first_of("\r\n") != std::string_view::npos)
      Refuse(line_number, "holds a lone CR or LF");
    // substr stops at the line's end, so a short line fails the length check in DigestFromHex
    // instead of being read past its end.
    const auto digest = DigestFromHex(line.substr(0, kHexLength));
    if (!digest) Refuse(line_number, "does not start with 64 lower-case hex digits");
    if (line.substr(kHexLength, kSeparator.size()) != kSeparator)
      Refuse(line_number, "lacks the two blanks after the digest");
    const std::string_view path = line.substr(kHexLength + kSeparator.size());
    if (!IsManifestPath(path)) Refuse(line_number, "names no valid path");
    if (!manifest.entries_.emplace(std::string(path), *digest).second)
      Refuse(line_number, "lists " + std::string(path) + " a second time");
  }
  return manifest;
}

const Sha256Digest* DistributionManifest::Find(std::string_view path) const {
  const auto entry = entries_.find(path);
  // Null when the path is not listed.
  return entry == entries_.end() ? nullptr : &entry->second;
}

std::string DigestHex(const Sha256Digest& digest) {
  std::string hex;
  hex.reserve(kHexLength);
  for (std::uint8_t byte : digest) {
    // High nibble first, the order DigestFromHex reads.
    hex += kHexDigits[byte >> 4];
    hex += kHexDigits[byte & 0x0F];
  }
  return hex;
}

std::string ManifestLine(const Sha256Digest& digest, std::string_view path) {
  return DigestHex(digest) + std::string(kSeparator) + std::string(path) + std::string(kLineEnd);
}

}  // namespace hv
