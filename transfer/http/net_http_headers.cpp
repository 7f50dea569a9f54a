#include "transfer/http/net_http_headers.h"

#include <cstdlib>
#include <limits>

#include "base/ansi_string.h"

namespace {

// A signed 32-bit decimal integer, optionally signed, nothing else.
bool ParseInt32(const std::string& text, std::int64_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  std::int64_t result = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    result = result * 10 + (text[i] - '0');
    if (result > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return false;
  }
  if (negative) result = -result;
  if (result > std::numeric_limits<std::int32_t>::max()) return false;
  value = result;
  return true;
}

}  // namespace

int StatusCodeOf(const std::string& status_line) {
  const auto first_blank = status_line.find(' ');
  if (first_blank == std::string::npos) return -1;
  const auto start = first_blank + 1;
  const auto end = status_line.find(' ', start);
  std::int64_t code = -1;
  if (!ParseInt32(
          status_line.substr(start, end == std::string::npos ? std::string::npos : end - start),
          code)) {
    return -1;
  }
  return static_cast<int>(code);
}

std::int64_t ContentLengthOf(const std::string& text) {
  std::int64_t value = -1;
  if (!ParseInt32(hv::Trim(text), value) || value < 0) return -1;
  return value;
}

void TNetHTTPResponse::Clear() {
  *this = TNetHTTPResponse();
}

void TNetHTTPResponse::ProcessHeaders() {
  ResponseCode = StatusCodeOf(ResponseText);
  ContentType = RawHeaders.Values("Content-Type");
  ContentLength = ContentLengthOf(RawHeaders.Values("Content-Length"));
  Location = RawHeaders.Values("Location");
  Connection = RawHeaders.Values("Connection");
  ProxyConnection = RawHeaders.Values("Proxy-Connection");
  TransferEncoding = RawHeaders.Values("Transfer-Encoding");
  SetCookies = RawHeaders.AllValues("Set-cookie");
  SetCookies2 = RawHeaders.AllValues("Set-cookie2");
}
