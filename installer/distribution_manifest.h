#pragma once
// The digest list of a distribution ("/ravel/manifest.txt"): one line per
// file the distribution servers serve, its SHA-256 in lower-case hex, two
// blanks, the path as the installer requests it, CR LF:
//
//   <64 hex digits>  /ravel/install/GDS32.DLL\r\n
//
// The list is read only after its signature has been checked, yet it is
// read as if hostile all the same: every line is checked and bounded.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "base/exception.h"
#include "platform/crypto.h"

namespace hv {

// A list larger than this is refused before it is read: a distribution
// lists a handful of files.
constexpr std::size_t kMaxManifestSize = 1024 * 1024;
// Longest path a line may name.
constexpr std::size_t kMaxManifestPathLength = 1024;

// A digest list that breaks its format; the message names the line.
HV_DECLARE_EXCEPTION(EManifestInvalid, Exception);

class DistributionManifest {
 public:
  // Reads a whole list. EManifestInvalid for a list over kMaxManifestSize, a
  // line that does not end in CR LF, a digest that is not 64 lower-case hex
  // digits, a separator other than two blanks, a path IsManifestPath
  // refuses, or a path listed twice.
  static DistributionManifest Parse(std::string_view text);

  // The digest listed for a path; null when the list does not name it.
  const Sha256Digest* Find(std::string_view path) const;
  const std::map<std::string, Sha256Digest, std::less<>>& Entries() const noexcept {
    return entries_;
  }

 private:
  std::map<std::string, Sha256Digest, std::less<>> entries_;
};

// A path a line may name: "/" first, at most kMaxManifestPathLength bytes,
// printable ASCII without blanks (what a request line carries unescaped),
// a file's path with no empty, "." or ".." segment.
bool IsManifestPath(std::string_view path);

// One line of the list, CR LF included.
std::string ManifestLine(const Sha256Digest& digest, std::string_view path);

// The digest in lower-case hex, as the list writes it.
std::string DigestHex(const Sha256Digest& digest);

}  // namespace hv
