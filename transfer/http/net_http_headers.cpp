/*
 * Turns a received status line and raw header lines into the response's typed fields, and answers
 * framing and persistence questions from them. ProcessHeaders needs ResponseText and RawHeaders
 * already filled. It sets the status code, content type, one agreed Content-Length, location,
 * connection options, the joined transfer codings and the cookie values. IsChunked and
 * ConnectionPersists then read only those fields.
 */
#include "transfer/http/net_http_headers.h"

#include <algorithm>
#include <limits>

#include "base/ansi_string.h"
#include "base/decimal_text.h"

namespace {

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Every item of every value, each trimmed: "a, b" and two lines "a" and "b"
// are the same list.
std::vector<std::string> ListItems(const std::vector<std::string>& values) {
  // Empty items are kept: "a,,b" gives "a", "", "b", and an empty value gives one empty item.
  std::vector<std::string> items;
  for (const auto& value : values) {
    std::size_t start = 0;
    for (;;) {
      const auto comma = value.find(',', start);
      items.push_back(
          hv::Trim(value.substr(start, comma == std::string::npos ? comma : comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return items;
}

}  // namespace

int StatusCodeOf(const std::string& status_line) {
  const auto first_blank = status_line.find(' ');
  if (first_blank == std::string::npos) return -1;
  const auto start = first_blank + 1;
  // The code runs to the next blank or to the end: "HTTP/1.1 200 OK" gives 200, and "HTTP/1.1 404"
  // gives 404.
  const auto end = status_line.find(' ', start);
  const auto code = hv::ParseDecimal(
      status_line.substr(start, end == std::string::npos ? std::string::npos : end - start),
      kInt32Min, kInt32Max);
  return code ? static_cast<int>(*code) : -1;
}

bool PersistsByDefault(const std::string& status_line) {
  // "HTTP/" major "." minor, each of one or more digits.
  const std::string version = status_line.substr(0, status_line.find(' '));
  if (!hv::StartsWith(version, "HTTP/")) return false;
  const auto dot = version.find('.');
  if (dot == std::string::npos) return false;
  // The major number lies between "HTTP/" and the first dot: "HTTP/1.0" gives 1 and 0, which is
  // false; "HTTP/1.1" and "HTTP/2.0" are true.
  const auto major = hv::ParseDecimal(version.substr(5, dot - 5), 0, kInt32Max);
  const auto minor = hv::ParseDecimal(version.substr(dot + 1), 0, kInt32Max);
  return major && minor && (*major > 1 || (*major == 1 && *minor >= 1));
}

std::int64_t ContentLengthOf(const std::string& text) {
  // The bounds passed are 0 and the 32-bit maximum, so text that fails to parse within them yields
  // -1.
  return hv::ParseDecimal(hv::Trim(text), 0, kInt32Max).value_or(-1);
}

bool TNetHTTPResponse::IsChunked() const {
  // TransferEncoding is a ", "-joined list; the last non-empty item decides, so "gzip, chunked" is
  // chunked but "chunked, gzip" is not.
  const std::vector<std::string> codings = ListItems({TransferEncoding});
  const auto last = std::find_if(codings.rbegin(), codings.rend(),
                                 [](const std::string& coding) { return !coding.empty(); });
  if (last == codings.rend()) return false;
  // A coding may carry parameters after ";".
  return hv::SameText(hv::Trim(last->substr(0, last->find(';'))), "chunked");
}

bool TNetHTTPResponse::ConnectionPersists() const {
  const auto says = [this](const char* option) {
    return std::any_of(ConnectionOptions.begin(), ConnectionOptions.end(),
                       [option](const std::string& item) { return hv::SameText(item, option); });
  };
  // "close" wins even when the same list also says "keep-alive".
  if (says("close")) return false;
  return PersistsByDefault(ResponseText) || says("keep-alive");
}

void TNetHTTPResponse::Clear() {
  *this = TNetHTTPResponse();
}

void TNetHTTPResponse::ProcessHeaders() {
  ResponseCode = StatusCodeOf(ResponseText);
  ContentType = RawHeaders.Values("Content-Type");
  // Several Content-Length values count only when they all say the same.
  for (const auto& item : ListItems(RawHeaders.AllValues("Content-Length"))) {
    const std::int64_t length = ContentLengthOf(item);
    if (length < 0 || (ContentLength >= 0 && length != ContentLength)) {
      ContentLengthInvalid = true;
      break;
    }
    ContentLength = length;
  }
  // Leaves HasContentLength false, so the body is never framed by a rejected length.
  if (ContentLengthInvalid) ContentLength = -1;
  Location = RawHeaders.Values("Location");
  std::vector<std::string> options = RawHeaders.AllValues("Connection");
  for (auto& value : RawHeaders.AllValues("Proxy-Connection")) options.push_back(std::move(value));
  ConnectionOptions = ListItems(options);
  for (const auto& value : RawHeaders.AllValues("Transfer-Encoding")) {
    // Joined with ", " so that IsChunked can split the list again with ListItems.
    if (!TransferEncoding.empty()) TransferEncoding += ", ";
    TransferEncoding += value;
  }
  SetCookies = RawHeaders.AllValues("Set-cookie");
  SetCookies2 = RawHeaders.AllValues("Set-cookie2");
}
