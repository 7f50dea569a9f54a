#pragma once
// The HTTP download client: one GET per call, received whole into a stream,
// directly or through a web proxy, keeping the connection open between calls
// when the server allows it, and a cookie jar.
#include <memory>
#include <string>

#include "base/stream.h"
#include "transfer/http/net_cookies.h"
#include "transfer/http/net_http_headers.h"
#include "transfer/http/net_tcp_connection.h"
#include "transfer/http/net_uri.h"

// The proxy: used when ProxyServer is not empty. No proxy credentials are
// ever kept, so changing either field has no effect before the next request.
struct TNetProxyConnectionInfo {
  std::string ProxyServer;
  int ProxyPort = 0;
};

class TNetCustomHTTP;

// Writes the request of one exchange and reads and judges its response.
class TNetHTTPProtocol {
 public:
  // Limits of a response's header block: a broken or hostile server must
  // not make the client collect headers without end.
  static constexpr std::size_t kMaxHeaderLines = 1000;
  static constexpr std::size_t kMaxHeaderBlockBytes = 256 * 1024;
  // Interim responses (1xx but 101) skipped before the final one; a server
  // sending more would hold the client in its loop.
  static constexpr int kMaxInterimResponses = 10;
  // The time limit of reading the body of a refused response, for every
  // wait and for the whole read: what has not come by then is dropped with
  // the connection, so no server can hold the client with an endless or
  // trickling error body.
  static constexpr int kErrorBodyReadTimeoutMs = 2000;
  // The part of a refused response's body kept for its exception; the rest
  // is read and dropped.
  static constexpr std::size_t kMaxErrorBodyKept = 64 * 1024;

  explicit TNetHTTPProtocol(TNetCustomHTTP& client) : client_(client) {}

  void BuildAndSendRequest(const TNetURI& url, const std::string& target);
  // Status lines and header blocks up to the final response, the cookies of
  // each handed to the jar; true when the server closed the connection in
  // the middle of the last block. A 101 (the connection switching to
  // another protocol) is a protocol failure.
  bool RetrieveFinalHeaders();
  // Success returns with the body in stream; anything else raises.
  void ProcessResponse(hv::Stream& stream, bool headers_cut);

 private:
  bool RetrieveHeaders();
  // Reads the body by the response's framing (none for the statuses that
  // never have one). A Content-Length body the server cuts short raises
  // ENetConnectionClosed when strict.
  void ReadResult(hv::Stream& stream, bool strict);
  void ReadChunked(hv::Stream& stream);
  void ReadChunkEnd();
  // The connection's ReadStream; when it fails, the bytes of the body that
  // did come are in the stream too.
  void ReadBodyPart(hv::Stream& stream, std::int64_t count, std::int64_t until_close_maximum);
  void ReadKnownLength(hv::Stream& stream, std::int64_t length, bool strict);
  void ReadUntilClose(hv::Stream& stream);
  // A refused response: its status line, status code and the start of its
  // body.
  [[noreturn]] void RaiseProtocolException();
  // A response the client cannot follow (its framing breaks HTTP's rules,
  // or interim responses never end): the protocol exception without a body,
  // nothing more read, the connection not reused.
  [[noreturn]] void RaiseProtocolFailure();

  TNetCustomHTTP& client_;
};

class TNetCustomHTTP : public TNetTCPClient {
 public:
  TNetCustomHTTP();
  ~TNetCustomHTTP() override;

  TNetHTTPRequest Request;
  TNetHTTPResponse Response;
  TNetProxyConnectionInfo ProxyParams;
  bool AllowCookies = true;
  // The largest body the client takes: a Content-Length above it, or a
  // body that grows beyond it, is a protocol failure.
  std::int64_t MaxBodyLength = TNetTCPConnection::kUntilCloseMaximum;

  // GETs url into stream, leaving the position at the end of the body.
  void Get(const std::string& url, hv::Stream& stream);

  // The jar, created at the first response while AllowCookies is on.
  TNetCookieManager* CookieManager() const noexcept { return cookies_.get(); }
  // Whether the connection may stay open after the last response.
  bool KeepAlive();

 private:
  friend class TNetHTTPProtocol;

  void PrepareRequest();
  // Chooses host and port (the proxy's when there is one) and returns the
  // request target.
  std::string ChooseHostAndPort();
  void EnsureConnection();
  void StoreCookies();
  void FinishOperation();

  TNetURI url_;  // the parts of the last request's URL
  std::unique_ptr<TNetCookieManager> cookies_;
  bool has_response_ = false;
  // The last exchange read its response to the end, so the connection holds
  // nothing of it any more.
  bool exchange_complete_ = true;
};

class TNetHTTP final : public TNetCustomHTTP {};
