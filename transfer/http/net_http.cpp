#include "transfer/http/net_http.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "base/ansi_string.h"
#include "base/decimal_text.h"
#include "transfer/http/net_capped_stream.h"
#include "transfer/http/net_exceptions.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A chunk size line: hexadecimal digits, then optionally blanks, then
// optionally a ";" with chunk extensions, which are ignored. -1 when the line
// is anything else or names more than maximum bytes.
std::int64_t ChunkSizeOf(const std::string& line, std::int64_t maximum) {
  std::size_t i = 0;
  std::int64_t size = 0;
  for (; i < line.size() && HexDigit(line[i]) >= 0; ++i) {
    const int digit = HexDigit(line[i]);
    if (digit > maximum || size > (maximum - digit) / 16) return -1;
    size = size * 16 + digit;
  }
  if (i == 0) return -1;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i < line.size() && line[i] != ';') return -1;
  return size;
}

// The time limits of reading a refused response's body, put back whatever
// happens.
class ErrorBodyReadLimits {
 public:
  explicit ErrorBodyReadLimits(TNetTCPConnection& connection)
      : connection_(connection), saved_timeout_(connection.ReadTimeout) {
    const std::chrono::milliseconds limit(TNetHTTPProtocol::kErrorBodyReadTimeoutMs);
    connection.ReadTimeout = static_cast<int>(limit.count());
    connection.ReadDeadline = std::chrono::steady_clock::now() + limit;
  }
  ErrorBodyReadLimits(const ErrorBodyReadLimits&) = delete;
  ErrorBodyReadLimits& operator=(const ErrorBodyReadLimits&) = delete;
  ~ErrorBodyReadLimits() {
    connection_.ReadTimeout = saved_timeout_;
    connection_.ReadDeadline.reset();
  }

 private:
  TNetTCPConnection& connection_;
  int saved_timeout_;
};

// An informational status that announces the final response; 101 is not
// one: after it the connection speaks another protocol.
bool IsInterim(int code) {
  return code / 100 == 1 && code != 101;
}

// Statuses whose responses never carry a body, whatever their headers say.
bool HasNoBody(int code) {
  return code / 100 == 1 || code == 204 || code == 304;
}

bool IsRedirect(const TNetHTTPResponse& response) {
  const int code = response.ResponseCode;
  return (code / 100 == 3 && code != 304) || !response.Location.empty();
}

}  // namespace

void TNetHTTPProtocol::BuildAndSendRequest(const TNetURI& url, const std::string& target) {
  const TNetHTTPRequest& request = client_.Request;
  std::string text = request.Method + " " + target + " HTTP/1.1\r\n";
  auto add = [&text](const char* name, const std::string& value) {
    if (!value.empty()) text += TNetHeaderList::FormatLine(name, value);
  };
  add("Content-Type", request.ContentType);
  if (request.ContentLength >= 0) add("Content-Length", std::to_string(request.ContentLength));
  add("Host", request.Host);
  add("Accept", request.Accept);
  add("User-Agent", request.UserAgent);
  if (client_.cookies_) {
    client_.cookies_->DeleteExpired();
    add("Cookie", client_.cookies_->CookieHeader(url.Host, url.Path));
  }
  text += "\r\n";
  client_.OpenWriteBuffer();
  client_.Write(text);
  client_.CloseWriteBuffer();
}

bool TNetHTTPProtocol::RetrieveFinalHeaders() {
  for (int interim = 0;; ++interim) {
    const bool headers_cut = RetrieveHeaders();
    client_.has_response_ = true;
    client_.StoreCookies();
    const int code = client_.Response.ResponseCode;
    if (code == 101) RaiseProtocolFailure();
    if (!IsInterim(code)) return headers_cut;
    if (interim == kMaxInterimResponses) RaiseProtocolFailure();
  }
}

bool TNetHTTPProtocol::RetrieveHeaders() {
  TNetHTTPResponse& response = client_.Response;
  response.Clear();
  response.ResponseText = client_.ReadLn();
  std::size_t block_bytes = 0;
  try {
    for (;;) {
      std::string line = client_.ReadLn();
      if (line.empty()) break;
      block_bytes += line.size();
      if (response.RawHeaders.Lines().size() >= kMaxHeaderLines ||
          block_bytes > kMaxHeaderBlockBytes) {
        throw ENetHeaderBlockTooLarge();
      }
      response.RawHeaders.Add(std::move(line));
    }
  } catch (const ENetConnectionClosed&) {
    // The server closed in the middle of the block: it ends there.
  }
  response.ProcessHeaders();
  return !client_.Connected();
}

void TNetHTTPProtocol::ProcessResponse(hv::Stream& stream, bool headers_cut) {
  const TNetHTTPResponse& response = client_.Response;
  const int code = response.ResponseCode;
  if (IsRedirect(response) || code / 100 != 2) RaiseProtocolException();
  if (headers_cut) throw ENetException("Undefined situation");
  ReadResult(stream, true);
  client_.exchange_complete_ = true;
}

void TNetHTTPProtocol::ReadBodyPart(hv::Stream& stream, std::int64_t count,
                                    std::int64_t until_close_maximum) {
  const std::int64_t start = stream.Position();
  try {
    client_.ReadStream(stream, count, until_close_maximum);
  } catch (const ENetException&) {
    // The connection hands on whole blocks only; the bytes of the last,
    // partial one belong to the body as well: they may be all a refused
    // response shows of it.
    TNetManagedBuffer& input = client_.InputBuffer();
    const std::int64_t wanted =
        count == TNetTCPConnection::kUntilClose ? until_close_maximum : count;
    const auto taken = static_cast<std::size_t>(std::min<std::int64_t>(
        wanted - (stream.Position() - start), static_cast<std::int64_t>(input.Size())));
    stream.WriteBuffer(input.View().data(), taken);
    input.Remove(taken);
    throw;
  }
}

void TNetHTTPProtocol::ReadKnownLength(hv::Stream& stream, std::int64_t length, bool strict) {
  const std::int64_t start = stream.Position();
  try {
    ReadBodyPart(stream, length, TNetTCPConnection::kUntilCloseMaximum);
  } catch (const ENetConnectionClosed&) {
    if (strict) throw;
  }
  // A body cut short is a failed download, not a shorter file.
  if (strict && stream.Position() - start < length) throw ENetConnectionClosed();
}

void TNetHTTPProtocol::ReadUntilClose(hv::Stream& stream) {
  const std::int64_t start = stream.Position();
  const std::int64_t maximum = client_.MaxBodyLength;
  // One byte more than the client takes tells a body too large from one
  // that just fits.
  ReadBodyPart(stream, TNetTCPConnection::kUntilClose,
               maximum < std::numeric_limits<std::int64_t>::max() ? maximum + 1 : maximum);
  if (stream.Position() - start > maximum) RaiseProtocolFailure();
}

void TNetHTTPProtocol::ReadChunkEnd() {
  // Only a line end may follow a chunk's data (a maximum of one byte leaves
  // room for its CR): anything else means the chunk sizes lie.
  std::string rest;
  try {
    rest = client_.ReadLn('\n', -1, 1);
  } catch (const ENetLineTooLong&) {
    RaiseProtocolFailure();
  }
  if (!rest.empty()) RaiseProtocolFailure();
}

void TNetHTTPProtocol::ReadChunked(hv::Stream& stream) {
  std::int64_t total = 0;
  for (;;) {
    const std::string line = client_.ReadLn();
    const std::int64_t size = ChunkSizeOf(line, client_.MaxBodyLength - total);
    if (size < 0) {
      // What a server that closes in the middle of a size line leaves.
      if (line.empty() && !client_.Connected()) throw ENetConnectionClosed();
      RaiseProtocolFailure();
    }
    if (size == 0) break;
    ReadKnownLength(stream, size, true);
    total += size;
    ReadChunkEnd();
  }
  // The trailer, up to its empty line, so that a connection kept open starts
  // clean at the next response. A server that closes after the last chunk
  // has sent the whole body.
  try {
    std::size_t lines = 0;
    while (!client_.ReadLn().empty()) {
      if (++lines > kMaxHeaderLines) throw ENetHeaderBlockTooLarge();
    }
  } catch (const ENetConnectionClosed&) {
  }
}

void TNetHTTPProtocol::ReadResult(hv::Stream& stream, bool strict) {
  const TNetHTTPResponse& response = client_.Response;
  if (HasNoBody(response.ResponseCode)) return;
  if (response.IsChunked()) {
    ReadChunked(stream);
  } else if (response.ContentLengthInvalid || response.ContentLength > client_.MaxBodyLength) {
    RaiseProtocolFailure();
  } else if (response.ContentLength > 0) {
    ReadKnownLength(stream, response.ContentLength, strict);
  } else if (!response.HasContentLength()) {
    ReadUntilClose(stream);
  }
}

void TNetHTTPProtocol::RaiseProtocolException() {
  TNetCappedStream body(kMaxErrorBodyKept);
  {
    const ErrorBodyReadLimits limits(client_);
    try {
      ReadResult(body, false);
      client_.exchange_complete_ = true;
    } catch (const ENetHTTPProtocolException&) {
      // A body whose framing breaks the rules: the status still says what
      // went wrong, with what came of the body.
    } catch (const ENetConnectionClosed&) {
      // The server closed in the middle of a chunk: the same.
    } catch (const ENetReadTimeout&) {
      // Time is up. A server that sent nothing of the body fails the
      // operation; otherwise the status stands, and what did not come is
      // dropped with the connection.
      if (body.Size() == 0) throw;
    }
  }
  const TNetHTTPResponse& response = client_.Response;
  throw ENetHTTPProtocolException(response.ResponseText, response.ResponseCode, body.Kept());
}

void TNetHTTPProtocol::RaiseProtocolFailure() {
  const TNetHTTPResponse& response = client_.Response;
  throw ENetHTTPProtocolException(response.ResponseText, response.ResponseCode, std::string());
}

TNetCustomHTTP::TNetCustomHTTP() {
  Port = 80;
}

TNetCustomHTTP::~TNetCustomHTTP() = default;

void TNetCustomHTTP::PrepareRequest() {
  const TNetURI parsed(Request.URL);
  TNetURI next = url_;
  next.Path = hv::StartsWith(parsed.Path, "/") ? parsed.Path : url_.Path + parsed.Path;
  next.Document = parsed.Document;
  next.Params = parsed.Params;
  next.Bookmark = parsed.Bookmark;
  next.Username = parsed.Username;
  next.Password = parsed.Password;
  if (!parsed.Host.empty()) next.Host = parsed.Host;
  next.Protocol = parsed.Protocol.empty() ? "http" : parsed.Protocol;
  // The URL alone decides the port: one that names none goes to its
  // protocol's port, whatever the previous request used.
  if (!parsed.Port.empty()) {
    next.Port = parsed.Port;
  } else if (hv::SameText(next.Protocol, "http")) {
    next.Port = "80";
  } else if (hv::SameText(next.Protocol, "https")) {
    next.Port = "443";
  } else {
    throw ENetUnknownProtocol();
  }
  url_ = std::move(next);
  Request.ContentLength = -1;
  Request.Host = url_.Port == "80" ? url_.Host : url_.Host + ":" + url_.Port;
}

std::string TNetCustomHTTP::ChooseHostAndPort() {
  const std::string target = url_.Path + url_.Document + url_.Params;
  if (url_.Protocol.empty()) throw ENetURIException("Le champ protocole est vide");
  if (url_.Host.empty()) throw ENetURIException("Le champ hôte est vide");
  // No secure channel exists, through a proxy or not.
  if (hv::SameText(url_.Protocol, "https")) throw ENetChannelInvalid();
  std::string host = url_.Host;
  int port = static_cast<int>(hv::ParseDecimal(url_.Port, 0, 65535).value_or(0));
  const bool use_proxy = !ProxyParams.ProxyServer.empty();
  if (use_proxy) {
    host = ProxyParams.ProxyServer;
    port = ProxyParams.ProxyPort;
  }
  if (!hv::SameText(Host, host) || Port != port) {
    if (Connected()) Disconnect();
    Host = host;
    Port = port;
  }
  if (!use_proxy) return target;
  return url_.Protocol + "://" + url_.Host + ":" + url_.Port + target;
}

bool TNetCustomHTTP::KeepAlive() {
  return Connected() && !Response.HasBothFramings() && Response.ConnectionPersists();
}

void TNetCustomHTTP::EnsureConnection() {
  if (has_response_ && !KeepAlive() && Channel() != nullptr) Disconnect();
  CheckForGracefulDisconnect();
  if (!Connected()) Connect(ReadTimeout);
}

void TNetCustomHTTP::StoreCookies() {
  if (!AllowCookies) return;
  if (!cookies_) cookies_ = std::make_unique<TNetCookieManager>();
  for (const auto& value : Response.SetCookies) {
    cookies_->AddServerCookie(value, TNetCookieManager::Kind::kSetCookie, url_.Host);
  }
  for (const auto& value : Response.SetCookies2) {
    cookies_->AddServerCookie(value, TNetCookieManager::Kind::kSetCookie2, url_.Host);
  }
}

void TNetCustomHTTP::FinishOperation() {
  // A connection whose last response was not read to its end would hand
  // its rest to the next request as a response; it is closed as well.
  if (Channel() != nullptr && (!exchange_complete_ || !KeepAlive())) Disconnect();
}

void TNetCustomHTTP::Get(const std::string& url, hv::Stream& stream) {
  Request.URL = url;
  Request.Method = "GET";
  TNetHTTPProtocol protocol(*this);
  try {
    PrepareRequest();
    const std::string target = ChooseHostAndPort();
    EnsureConnection();
    exchange_complete_ = false;
    protocol.BuildAndSendRequest(url_, target);
    protocol.ProcessResponse(stream, protocol.RetrieveFinalHeaders());
  } catch (...) {
    FinishOperation();
    throw;
  }
  FinishOperation();
}
