#pragma once
// The request and response header fields of an HTTP exchange.
#include <cstdint>
#include <string>
#include <vector>

#include "transfer/http/net_header_list.h"

class TNetEntityHeaderInfo {
 public:
  std::string ContentType;
  std::int64_t ContentLength = -1;  // -1: none
  TNetHeaderList RawHeaders;
};

class TNetRequestHeaderInfo : public TNetEntityHeaderInfo {
 public:
  std::string Accept = "text/html, */*";
  std::string Host;
  std::string UserAgent;
};

class TNetHTTPRequest : public TNetRequestHeaderInfo {
 public:
  std::string URL;
  std::string Method = "GET";
};

class TNetResponseHeaderInfo : public TNetEntityHeaderInfo {
 public:
  std::string Location;
  // The items of every Connection line, and of every Proxy-Connection line
  // (which some proxies send instead), trimmed, in order.
  std::vector<std::string> ConnectionOptions;
  std::string TransferEncoding;  // the values of every Transfer-Encoding line, joined by ", "
  // A Content-Length header is there but gives no length: a value that is not
  // a non-negative number, or values that disagree. The body's end is then
  // unknown.
  bool ContentLengthInvalid = false;
};

class TNetHTTPResponse : public TNetResponseHeaderInfo {
 public:
  std::string ResponseText;  // the status line as received
  int ResponseCode = -1;
  std::vector<std::string> SetCookies;   // "Set-cookie" values
  std::vector<std::string> SetCookies2;  // "Set-cookie2" values

  void Clear();
  // Takes the status code from ResponseText and the fields from RawHeaders.
  void ProcessHeaders();
  bool HasContentLength() const noexcept { return ContentLength >= 0; }
  // The server keeps the connection open after this response: an HTTP/1.1
  // (or later) one unless its connection options say "close", an older one
  // only when they say "keep-alive" and not "close".
  bool ConnectionPersists() const;
  // The last transfer coding is "chunked", in any letter case: the body is
  // framed in chunks, whatever Content-Length says.
  bool IsChunked() const;
  // Transfer-Encoding and Content-Length both: somebody on the way may have
  // framed the body the other way, so its connection is never trusted again.
  bool HasBothFramings() const noexcept {
    return !TransferEncoding.empty() && (HasContentLength() || ContentLengthInvalid);
  }
};

// The second blank-separated word of a status line as an integer; -1 when it
// is not one.
int StatusCodeOf(const std::string& status_line);
// Whether a status line names HTTP/1.1 or a later version, whose
// connections persist unless told otherwise.
bool PersistsByDefault(const std::string& status_line);
// A trimmed signed 32-bit decimal number; -1 when the text is not one.
std::int64_t ContentLengthOf(const std::string& text);
