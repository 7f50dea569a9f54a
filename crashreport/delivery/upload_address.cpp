/*
 * Turns a build's upload address into option values: ParseUploadUrl splits it, the scheme picks
 * the web mode and the port digits the upload port, and every check runs before any field is
 * written, so a rejected address leaves the values unchanged.
 */
#include "crashreport/delivery/upload_address.h"

#include <string>

#include "base/ansi_string.h"
#include "crashreport/delivery/upload_request.h"

namespace hv {
namespace {

WebMode WebModeOfScheme(const std::string& address, const std::string& scheme) {
  const std::string lower = LowerCase(scheme);
  if (lower == "http") return WebMode::kHttp;
  if (lower == "https") return WebMode::kHttps;
  if (lower == "ftp") return WebMode::kFtp;
  throw EUploadAddress("the upload address \"" + address +
                       "\" does not start with http://, https:// or ftp://");
}

std::uint32_t PortOf(const std::string& address, const std::string& digits) {
  if (digits.empty()) return 0;
  // Five digits at most: no number that large overflows on the way.
  const unsigned long port = digits.size() <= 5 ? std::stoul(digits) : 0;
  if (port < 1 || port > 65535)
    throw EUploadAddress("the upload address \"" + address + "\" names no port from 1 to 65535");
  return static_cast<std::uint32_t>(port);
}

}  // namespace

void ApplyUploadAddress(CrashOptionValues& values, std::string_view address) {
  const std::string trimmed = Trim(address);
  if (trimmed.empty()) return;
  const UploadTarget target = ParseUploadUrl(trimmed);
  if (target.Credentials) {
    throw EUploadAddress(
        "the upload address carries credentials: the upload password is a build setting of its "
        "own");
  }
  const WebMode mode = WebModeOfScheme(trimmed, target.Scheme);
  // A colon left in the host means a port that was not all digits, as in "host:8o".
  if (target.Host.empty() || target.Host.find(':') != std::string::npos)
    throw EUploadAddress("the upload address \"" + trimmed + "\" names no host");
  values.UploadPort = PortOf(trimmed, target.Port);
  values.WebMode = mode;
  values.UploadUrl = trimmed;
}

}  // namespace hv
