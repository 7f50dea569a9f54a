// The download client against real peers on loopback: nginx, a scripted
// misbehaving server, tinyproxy, a refused port and a black hole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/memory_stream.h"
#include "installer/distribution_manifest.h"
#include "installer/download_client.h"
#include "tests/http/http_peers.h"
#include "tests/http/http_test_support.h"
#include "transfer/http/net_exceptions.h"
#include "transfer/http/net_http.h"
#include "transfer/http/net_message_pump.h"
#include "transfer/http/net_socket_channel.h"

namespace {

using hv::test::HttpPeers;

// The bytes nginx serves: byte(i) = (i * 131 + (i >> 8)) & 0xFF.
std::string Pattern(std::size_t size) {
  // For i = 1 the byte is 131. For i = 256 it is (33536 + 1) & 0xFF = 1. For i = 257 it is (33667
  // + 1) & 0xFF = 132.
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + (i >> 8)) & 0xFF);
  return bytes;
}

std::int64_t WorkCount(const std::string& line) {
  // substr(5) skips "work ", so "work 32768" gives 32768. Callers pass only work lines, since the
  // parse would throw on "begin" or "end".
  return std::stoll(line.substr(5));
}

// The increments between the OnWork counts, after the first event (the body
// bytes that came with the headers).
std::vector<std::int64_t> OnWorkStepsAfterTheFirst(const std::vector<std::string>& lines) {
  // Skips the begin line at 0 and the first work line, which only serves as the base, and stops
  // before "end". For begin 100000, work 1000, 33768, 66536, 99304, 100000, end, the steps are
  // 32768, 32768, 32768, 696.
  std::vector<std::int64_t> steps;
  for (std::size_t i = 2; i + 1 < lines.size(); ++i)
    steps.push_back(WorkCount(lines[i]) - WorkCount(lines[i - 1]));
  return steps;
}

// The increments a body of that size gives in blocks of 32768 bytes, after the
// first event of those lines.
std::vector<std::int64_t> BlockSteps(const std::vector<std::string>& lines, std::int64_t size) {
  std::vector<std::int64_t> steps;
  // Fewer than three lines means no work line to start from. For a body of 1 the lines are begin,
  // work 1, end, and done = 1 is already not below the size, so both functions give an empty list.
  if (lines.size() < 3) return steps;
  // Starts from the first work count. With 1000 and a size of 100000 this gives 32768 three times,
  // then the remainder 696.
  for (std::int64_t done = WorkCount(lines[1]); done < size; done += 32768)
    steps.push_back(std::min<std::int64_t>(32768, size - done));
  return steps;
}

// The window's handling as a test sees it: each pass asks the scripted peer
// to send the part of a body it holds back, with a client of its own (whose
// waits serve the window too, so a pass made by it asks nothing).
class PauseReleasingProcessor final : public hv::WindowMessageProcessor {
 public:
  explicit PauseReleasingProcessor(std::string release_url) : release_url_(std::move(release_url)) {
    // Registers itself as the window message processor for its lifetime. The destructor
    // unregisters it, so no pass reaches a destroyed object.
    hv::SetWindowMessageProcessor(this);
  }
  ~PauseReleasingProcessor() override { hv::SetWindowMessageProcessor(nullptr); }

  void ProcessPendingMessages() override {
    // The inner client's own waits call back into this method. Without the guard each of those
    // waits would send another release request.
    if (asking_) return;
    asking_ = true;
    TNetHTTP client;
    hv::MemoryStream answer;
    client.Get(release_url_, answer);
    // Counts only answers that say "released", so a pass that arrives when nothing was held adds
    // nothing.
    if (answer.View() == "released") ++released;
    asking_ = false;
  }
  void HandleOneMessage() override {}

  int released = 0;

 private:
  std::string release_url_;
  bool asking_ = false;
};

class PeerTest : public testing::Test {
 protected:
  // Every test's client carries the installer settings and reports its events to events, because
  // members are built in declaration order before this body runs.
  PeerTest() {
    hv::ApplyInstallerClientSettings(http);
    events.Attach(http);
  }

  // The outcome as "class: message" or the body.
  std::string Fetch(const std::string& url, hv::MemoryStream& stream) {
    // Returns "" on success and "class: message" on any ENetException. On failure the stream keeps
    // whatever had arrived.
    try {
      http.Get(url, stream);
      return "";
    } catch (const ENetException& error) {
      return std::string(hv::ExceptionClassName(error)) + ": " + error.Message();
    }
  }

  // The request the client sends to the scripted peer's echo after the
  // response of set_path, as the peer received it.
  std::string EchoAfter(const std::string& set_path) {
    hv::MemoryStream set;
    // Both Gets share the client's cookie jar and connection, so the echoed request shows what the
    // first response left behind.
    http.Get(peers.Url("scripted", set_path), set);
    hv::MemoryStream echo;
    http.Get(peers.Url("scripted", "/echo"), echo);
    return std::string(echo.View());
  }

  std::string EchoRequest(const std::string& cookie) const {
    // Host is the loopback address with the scripted peer's port, as peers.Url builds the URL.
    return hv::test::InstallerRequest(
        "/echo", "127.0.0.1:" + std::to_string(peers.Port("scripted")), cookie);
  }

  HttpPeers peers;
  // As on the installer's window thread.
  TNetMessagePump pump;
  TNetHTTP http;
  hv::test::WorkEvents events;
};

TEST_F(PeerTest, NginxFilesOfKnownLengthArriveWholeOnOneConnection) {
  int disconnects = 0;
  http.OnDisconnected = [&](TNetBaseComponent*) { ++disconnects; };
  // Covers 1 byte, exactly one block of 32768, 1048583 bytes (not a multiple of the block), and 5
  // MiB, all on one client.
  for (const std::size_t size : {1, 100, 32768, 100000, 1048583, 5 * 1024 * 1024}) {
    // Cleared so that each size's checks see only its own download.
    events.lines.clear();
    hv::MemoryStream stream;
    http.Get(peers.Url("nginx", "/files/size-" + std::to_string(size) + ".bin"), stream);
    ASSERT_EQ(stream.Size(), static_cast<std::int64_t>(size));
    EXPECT_TRUE(stream.View() == Pattern(size)) << size;
    EXPECT_EQ(stream.Position(), stream.Size());
    // Capacity equal to the size shows the body's memory was reserved once, from the announced
    // length.
    EXPECT_EQ(stream.Capacity(), size) << "the body's memory is taken once";
    EXPECT_EQ(events.lines.front(), "begin " + std::to_string(size));
    EXPECT_EQ(events.lines[events.lines.size() - 2], "work " + std::to_string(size));
    EXPECT_EQ(events.lines.back(), "end");
    EXPECT_EQ(OnWorkStepsAfterTheFirst(events.lines), BlockSteps(events.lines, size))
        << "one event per block of 32768 bytes after those that came with the headers, "
           "however large the receives";
  }
  EXPECT_EQ(disconnects, 0) << "nginx keeps the connection open";
  // No channel was set, so Channel() is the socket the client opened itself. Its binding confirms
  // a loopback peer on nginx's port and a local port assigned by the system.
  const auto* socket = dynamic_cast<const TNetSocketChannel*>(http.Channel());
  ASSERT_NE(socket, nullptr);
  EXPECT_EQ(socket->Binding().PeerPort, peers.Port("nginx"));
  EXPECT_EQ(socket->Binding().PeerAddress.bytes[0], 127);
  EXPECT_NE(socket->Binding().LocalPort, 0);
}

TEST_F(PeerTest, NginxChunkedAnswerAndMissingFile) {
  hv::MemoryStream stream;
  http.Get(peers.Url("nginx", "/chunked/page.shtml"), stream);
  std::string part;
  for (int i = 0; i < 1250; ++i) part += "0123456789abcdef";
  // Three copies of 1250 × 16 bytes, 60000 bytes in all, read through nginx's chunked framing.
  EXPECT_EQ(stream.View(), part + part + part);
  EXPECT_EQ(http.Response.TransferEncoding, "chunked");

  hv::MemoryStream missing;
  try {
    http.Get(peers.Url("nginx", "/files/absent.bin"), missing);
    FAIL() << "404 not raised";
  } catch (const ENetHTTPProtocolException& error) {
    EXPECT_EQ(error.Message(), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(error.ErrorCode(), 404);
    // The refused body goes into the exception, here nginx's error page, and not into the stream,
    // which stays empty.
    EXPECT_NE(error.ErrorMessage().find("404 Not Found"), std::string::npos);
  }
  EXPECT_EQ(missing.Size(), 0);
}

TEST_F(PeerTest, ThroughTinyproxyToNginx) {
  // The connection goes to tinyproxy on loopback, and the 100000-byte pattern must still arrive
  // unchanged.
  http.ProxyParams.ProxyServer = "127.0.0.1";
  http.ProxyParams.ProxyPort = peers.Port("proxy");
  hv::MemoryStream stream;
  http.Get(peers.Url("nginx", "/files/size-100000.bin"), stream);
  EXPECT_TRUE(stream.View() == Pattern(100000));
}

TEST_F(PeerTest, TheRequestBytesDirectAndThroughAProxy) {
  hv::MemoryStream direct;
  // The scripted peer's /echo paths answer with the request exactly as received, so the body is
  // the request's bytes.
  http.Get(peers.Url("scripted", "/echo/ravel/install/GDS32.DLL"), direct);
  const std::string host = "127.0.0.1:" + std::to_string(peers.Port("scripted"));
  EXPECT_EQ(direct.View(), hv::test::InstallerRequest("/echo/ravel/install/GDS32.DLL", host));

  // The scripted peer answers a proxy's request as well.
  http.ProxyParams.ProxyServer = "127.0.0.1";
  http.ProxyParams.ProxyPort = peers.Port("scripted");
  hv::MemoryStream proxied;
  // The connection goes to the scripted peer acting as proxy, so serveur.example appears only in
  // the request and never needs to be resolved.
  http.Get("http://serveur.example/echo/ravel/install/GDS32.DLL", proxied);
  EXPECT_EQ(proxied.View(),
            hv::test::InstallerRequest("http://serveur.example:80/echo/ravel/install/GDS32.DLL",
                                       "serveur.example"));
}

// size is checked only when outcome is empty. status is the protocol exception's code, or 0 for
// any other outcome.
struct Situation {
  const char* path;
  std::string outcome;  // "" for success
  std::int64_t size;
  int status;  // of a protocol exception
};

const std::string kClosed =
    "ENetConnectionClosed: La connexion s'est termin\xE9"
    "e proprement.";

// A response the client cannot follow fails with its status line.
const std::string kRefused200 = "ENetHTTPProtocolException: HTTP/1.1 200 OK";

// The scripted peer plays one situation per path. /until-close sends 2 × 32768 + 10 = 65546 bytes.
// The lines of 16384 pass and those of 16385 fail, the same limits the transcript tests check.
const Situation kSituations[] = {
    {"/continue", "", 14, 0},
    {"/early-hints", "", 11, 0},
    {"/processing", "", 13, 0},
    {"/chunked", "", 40010, 0},
    {"/chunk-extension", "", 5, 0},
    {"/until-close", "", 2 * 32768 + 10, 0},
    {"/empty", "", 0, 0},
    {"/204", "", 0, 0},
    {"/long-status/16384", "", 2, 0},
    {"/long-header/16384", "", 2, 0},
    {"/long-status/16385",
     "ENetLineTooLong: Longueur de ligne maximum d\xE9pass\xE9"
     "e.",
     0, 0},
    {"/long-header/16385",
     "ENetLineTooLong: Longueur de ligne maximum d\xE9pass\xE9"
     "e.",
     0, 0},
    {"/404", "ENetHTTPProtocolException: HTTP/1.1 404 Not Found", 0, 404},
    {"/500", "ENetHTTPProtocolException: HTTP/1.1 500 Internal Server Error", 0, 500},
    {"/302", "ENetHTTPProtocolException: HTTP/1.1 302 Found", 0, 302},
    {"/200-location", "ENetHTTPProtocolException: HTTP/1.1 200 OK", 0, 200},
    {"/close-in-status", "ENetHTTPProtocolException: ", 0, -1},
    {"/close-in-headers", "ENetException: Undefined situation", 0, 0},
    {"/close-in-body", kClosed, 0, 0},
    {"/huge-length", kClosed, 0, 0},
    {"/bad-chunk", kRefused200, 0, 200},
    // Hostile framings: each is a failure, never a wrong file reported as a
    // success.
    {"/length-negative", kRefused200, 0, 200},
    {"/length-beyond-limit", kRefused200, 0, 200},
    {"/length-conflicting", kRefused200, 0, 200},
    {"/chunked-capitalised", "", 5, 0},
    {"/chunk-size-junk", kRefused200, 0, 200},
    {"/chunk-overrun", kRefused200, 0, 200},
    {"/continue-flood", "ENetHTTPProtocolException: HTTP/1.1 100 Continue", 0, 100},
    {"/header-flood",
     "ENetHeaderBlockTooLarge: Bloc d'en-t\xEAtes de la r\xE9ponse trop volumineux.", 0, 0},
};

TEST_F(PeerTest, ScriptedSituations) {
  for (const auto& s : kSituations) {
    hv::MemoryStream stream;
    int status = 0;
    std::string outcome;
    try {
      // All the situations run on one client, so each must leave it able to make the next request.
      http.Get(peers.Url("scripted", s.path), stream);
    } catch (const ENetHTTPProtocolException& error) {
      outcome = std::string(hv::ExceptionClassName(error)) + ": " + error.Message();
      status = error.ErrorCode();
    } catch (const ENetException& error) {
      outcome = std::string(hv::ExceptionClassName(error)) + ": " + error.Message();
    }
    EXPECT_EQ(outcome, s.outcome) << s.path;
    EXPECT_EQ(status, s.status) << s.path;
    if (s.outcome.empty()) {
      EXPECT_EQ(stream.Size(), s.size) << s.path;
    }
    // Checked whatever the outcome, so no announced length, however large, reserves more than
    // kMaxReadAheadReservation. That covers /huge-length too.
    EXPECT_LE(stream.Capacity(), TNetTCPConnection::kMaxReadAheadReservation) << s.path;
  }
}

TEST_F(PeerTest, KeepAliveUnlessTheServerSaysClose) {
  // /conn answers with a body that identifies the connection it came on, so equal bodies mean the
  // connection was reused.
  auto connection_of = [&](const char* path) {
    hv::MemoryStream stream;
    http.Get(peers.Url("scripted", path), stream);
    return std::string(stream.View());
  };
  const std::string first = connection_of("/conn");
  EXPECT_EQ(connection_of("/conn"), first) << "kept open";
  // The response that says close still comes on the kept connection. Only the request after it
  // gets a new one.
  EXPECT_EQ(connection_of("/conn-close"), first);
  EXPECT_NE(connection_of("/conn"), first) << "closed after Connection: close";
  // A server closing an idle connection is noticed before the next request.
  const std::string quiet = connection_of("/conn-quiet-close");
  // Waits up to 10000 for the peer's close to make the idle connection readable, so the next Get
  // starts after the close has arrived.
  ASSERT_TRUE(http.Channel()->WaitReadable(10000))
      << "the server's close reaches the idle connection";
  EXPECT_NE(connection_of("/conn"), quiet);
  // A 404 with its whole body leaves the connection open, too.
  const std::string before = connection_of("/conn");
  hv::MemoryStream missing;
  EXPECT_THROW(http.Get(peers.Url("scripted", "/404"), missing), ENetHTTPProtocolException);
  EXPECT_EQ(connection_of("/conn"), before);
}

// The connection options of a response, as /options/ plays them.
struct OptionsCase {
  const char* version;
  const char* headers;  // lines joined by CR LF
  bool kept;
};

// Every byte but an ASCII letter or digit becomes %XX in uppercase hexadecimal. ": " becomes
// %3A%20 and CR LF becomes %0D%0A. escape holds the '%', two digits and the terminator. The cast
// to unsigned char keeps std::isalnum defined for bytes above 0x7F.
std::string PercentEncoded(const std::string& text) {
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0) {
      encoded += c;
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      encoded += escape;
    }
  }
  return encoded;
}

TEST_F(PeerTest, ASaidCloseInAnyFormIsNeverTakenForKeepAlive) {
  const OptionsCase cases[] = {
      {"1.1", "Connection: keep-alive", true},
      {"1.1", "Connection: keep-alive, close", false},
      {"1.1", "Connection: keep-alive\r\nConnection: close", false},
      {"1.1", "Connection: Upgrade,CLOSE", false},
      {"1.1", "Connection: closed", true},
      {"1.1", "Proxy-Connection: keep-alive, close", false},
      {"1.0", "X-Other: 1", false},
      {"1.0", "Connection: Keep-Alive", true},
  };
  for (const auto& c : cases) {
    const std::string reason = std::string("HTTP/") + c.version + " " + c.headers;
    hv::MemoryStream before;
    ASSERT_EQ(Fetch(peers.Url("scripted", "/conn"), before), "") << reason;
    hv::MemoryStream options;
    // The path gives the peer the version, whether to keep the connection ("/kept/") or close it
    // ("/dying/"), and the header lines to play.
    const std::string path = std::string("/options/") + c.version +
                             (c.kept ? "/kept/" : "/dying/") + PercentEncoded(c.headers);
    ASSERT_EQ(Fetch(peers.Url("scripted", path), options), "") << reason;
    hv::MemoryStream after;
    // When the server closed the connection but the client took it as kept, this request goes out
    // on a dead connection and the Fetch fails.
    EXPECT_EQ(Fetch(peers.Url("scripted", "/conn"), after), "")
        << reason << ": the next request went out on the connection the server closes";
    // The /options/ body identifies its connection like /conn does, so equality must match kept
    // exactly.
    EXPECT_EQ(after.View() == options.View(), c.kept) << reason;
  }
}

TEST_F(PeerTest, AShortRefusalOnAConnectionLeftOpenGivesItsStatus) {
  const struct {
    const char* path;
    const char* status_line;
    const char* body;
  } cases[] = {
      {"/404-short-kept-open", "HTTP/1.1 404 Not Found", "page absente"},
      {"/404-length-kept-open", "HTTP/1.1 404 Not Found", "page absente"},
      {"/304-kept-open", "HTTP/1.1 304 Not Modified", ""},
  };
  for (const auto& c : cases) {
    hv::MemoryStream stream;
    try {
      http.Get(peers.Url("scripted", c.path), stream);
      ADD_FAILURE() << c.path << ": no exception";
    } catch (const ENetHTTPProtocolException& error) {
      EXPECT_EQ(error.Message(), c.status_line) << c.path;
      EXPECT_EQ(error.ErrorMessage(), c.body) << c.path;
    } catch (const ENetException& error) {
      ADD_FAILURE() << c.path << ": " << hv::ExceptionClassName(error) << ": " << error.Message();
    }
    // The refused body is in the exception only. The caller's stream stays empty even for a 304,
    // which has no body.
    EXPECT_EQ(stream.Size(), 0) << c.path;
  }
}

// The digest list is refused once it shows itself larger than a list can
// be, by its announced length or by its chunks, before it is read whole.
TEST_F(PeerTest, ADigestListBeyondItsLimitIsRefusedBeforeItIsRead) {
  for (const char* path : {"/list-over-length", "/list-endless-chunks"}) {
    hv::MemoryStream list;
    try {
      // Limited to kMaxManifestSize, both the announced length and the endless chunks are refused
      // with the 200 status line, before the list's size or capacity passes the limit.
      hv::FetchWithLimit(http, peers.Url("scripted", path), TNetProxyConnectionInfo(),
                         hv::kMaxManifestSize, list);
      ADD_FAILURE() << path << ": no exception";
    } catch (const ENetHTTPProtocolException& error) {
      EXPECT_EQ(error.Message(), "HTTP/1.1 200 OK") << path;
    }
    EXPECT_LE(list.Size(), static_cast<std::int64_t>(hv::kMaxManifestSize)) << path;
    EXPECT_LE(list.Capacity(), hv::kMaxManifestSize) << path;
  }
  hv::MemoryStream file;
  // The same path succeeds on the same client with kMaxDownloadSize. That shows the earlier limit
  // did not stay on the client.
  hv::FetchWithLimit(http, peers.Url("scripted", "/list-over-length"), TNetProxyConnectionInfo(),
                     hv::kMaxDownloadSize, file);
  EXPECT_EQ(file.Size(), static_cast<std::int64_t>(hv::kMaxManifestSize) + 1)
      << "the limit is the list's, not the client's for good";
}

TEST_F(PeerTest, AnUntilCloseBodyBeyondWhatTheClientHoldsFails) {
  // 3 × 32768 + 5 = 98309 bytes. A limit one byte lower refuses the body, and an exact limit
  // accepts it whole.
  const std::int64_t size = 3 * 32768 + 5;  // what /until-close-large sends
  http.MaxBodyLength = size - 1;
  hv::MemoryStream too_large;
  EXPECT_EQ(Fetch(peers.Url("scripted", "/until-close-large"), too_large), kRefused200);
  http.MaxBodyLength = size;
  hv::MemoryStream just_fits;
  EXPECT_EQ(Fetch(peers.Url("scripted", "/until-close-large"), just_fits), "");
  EXPECT_EQ(just_fits.Size(), size);
}

TEST_F(PeerTest, ChunkedFramingWinsOverContentLengthAndEndsTheConnection) {
  auto body_of = [&](const char* path) {
    hv::MemoryStream stream;
    EXPECT_EQ(Fetch(peers.Url("scripted", path), stream), "") << path;
    return std::string(stream.View());
  };
  const std::string before = body_of("/conn");
  // Only the chunked framing gives these ten bytes. The following /conn must come on a new
  // connection.
  EXPECT_EQ(body_of("/chunked-and-length"), "0123456789");
  EXPECT_NE(body_of("/conn"), before) << "the connection that carried both framings is not reused";
}

TEST_F(PeerTest, HostileCookiesNeverReachTheNextRequest) {
  // The scripted /set-hostile-cookies response is expected to leave only ok=1 in the jar.
  EXPECT_EQ(EchoAfter("/set-hostile-cookies"), EchoRequest("ok=1"))
      << "a cookie with a control character in its name or value is ignored";
}

TEST_F(PeerTest, ACookieForASingleLabelDomainStaysWithItsHost) {
  // Through the scripted peer as a proxy, so that the client sees host names.
  http.ProxyParams.ProxyServer = "127.0.0.1";
  http.ProxyParams.ProxyPort = peers.Port("scripted");
  hv::MemoryStream set;
  http.Get("http://a.example/set-wide-cookie", set);
  hv::MemoryStream other;
  http.Get("http://b.example/echo", other);
  // b.example gets the request with no cookie, while a.example gets wide=1 back.
  EXPECT_EQ(other.View(), hv::test::InstallerRequest("http://b.example:80/echo", "b.example"));
  hv::MemoryStream same;
  http.Get("http://a.example/echo", same);
  EXPECT_EQ(same.View(),
            hv::test::InstallerRequest("http://a.example:80/echo", "a.example", "wide=1"));
}

TEST_F(PeerTest, TheJarKeepsTheNewestCookiesOfADomain) {
  std::string kept;  // /set-many-cookies sets c0 to c59
  // Keeps the last kMaxCookiesPerDomain of c0 to c59, joined as "c57=57; c58=58; c59=59" for a
  // bound of 3.
  for (int i = 60 - static_cast<int>(TNetCookieManager::kMaxCookiesPerDomain); i < 60; ++i) {
    kept += (kept.empty() ? "c" : "; c") + std::to_string(i) + "=" + std::to_string(i);
  }
  EXPECT_EQ(EchoAfter("/set-many-cookies"), EchoRequest(kept));
}

struct ErrorBodyCase {
  const char* path;
  // More than the kept part came before the time limit (a trickle leaves
  // some of it waiting in the connection's buffer).
  bool kept_full;
  bool drained;  // the whole body was read, so the connection stays usable
};

TEST_F(PeerTest, AnErrorBodyKeepsItsFirst64KiBAndNeverHoldsTheClient) {
  const ErrorBodyCase cases[] = {
      {"/404-large-body", true, true},  // 1000000 bytes at once
      {"/404-endless", true, false},    // until close, and the server never closes
      {"/404-trickle", false, false},   // one byte every 300 ms after the first 70000
  };
  for (const auto& c : cases) {
    // The /conn body identifies the connection, so the next /conn shows whether the connection
    // survived the error body.
    hv::MemoryStream first;
    http.Get(peers.Url("scripted", "/conn"), first);
    hv::MemoryStream stream;
    try {
      http.Get(peers.Url("scripted", c.path), stream);
      ADD_FAILURE() << c.path << ": no exception";
    } catch (const ENetHTTPProtocolException& error) {
      EXPECT_EQ(error.Message(), "HTTP/1.1 404 Not Found") << c.path;
      const std::string& body = error.ErrorMessage();
      if (c.kept_full) {
        EXPECT_EQ(body.size(), TNetHTTPProtocol::kMaxErrorBodyKept) << c.path;
      } else {
        EXPECT_GT(body.size(), 0u) << c.path;
        EXPECT_LE(body.size(), TNetHTTPProtocol::kMaxErrorBodyKept) << c.path;
      }
      // The peer's error bodies are one repeated byte, so a kept body made of anything else means
      // bytes from elsewhere were mixed in.
      EXPECT_EQ(body.find_first_not_of(body.substr(0, 1)), std::string::npos)
          << c.path << ": the body's first bytes, nothing else";
    }
    // Only a body read to its end leaves the connection open. An endless or trickling body is cut
    // off and the connection dropped.
    EXPECT_EQ(http.Connected(), c.drained) << c.path;
    hv::MemoryStream next;
    http.Get(peers.Url("scripted", "/conn"), next);
    EXPECT_EQ(next.View() == first.View(), c.drained) << c.path;
  }
}

TEST_F(PeerTest, CookieWithPathComesBackAfterAllOtherHeaders) {
  EXPECT_EQ(EchoAfter("/set-cookies"), EchoRequest("withpath=1"));
}

TEST_F(PeerTest, ASilentServerEndsInAReadTimeOutWhileTheWindowIsServed) {
  // Counts the window's passes during the wait, while the peer at /silent sends nothing.
  hv::test::CountingProcessor window;
  http.ReadTimeout = 1000;
  hv::MemoryStream stream;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Fetch(peers.Url("scripted", "/silent"), stream),
            "ENetReadTimeout: D\xE9lai de lecture");
  const auto waited = std::chrono::steady_clock::now() - start;
  // 900 and not 1000 ms leaves room for the clock's granularity.
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_GE(window.all, 4) << "every 250 ms without data";
  // After the timeout the connection is dropped, so a late response cannot be taken for the next
  // one.
  EXPECT_FALSE(http.Connected());
}

TEST_F(PeerTest, PausesInABodyAreWaitedForInSlicesThatServeTheWindow) {
  // The processor releases each held part from inside the client's waits. Without those passes
  // /pauses-in-body would never finish.
  PauseReleasingProcessor window(peers.Url("scripted", "/release-pause"));
  hv::MemoryStream stream;
  http.Get(peers.Url("scripted", "/pauses-in-body"), stream);
  EXPECT_EQ(stream.View(), std::string(120000, 'p'));
  EXPECT_EQ(window.released, 2)
      << "each held part came on a request made while the client waited for it";
  // The last work line before "end" reports the whole 120000 bytes.
  EXPECT_EQ(events.lines[events.lines.size() - 2], "work 120000");
}

TEST_F(PeerTest, ConnectFailures) {
  hv::MemoryStream stream;
  // The port the peers call refused takes no connection, so the connect fails with the socket's
  // error code in the message.
  EXPECT_EQ(Fetch(peers.Url("refused", "/x"), stream),
            "ENetConnectException: Erreur de socket # 10061\r\nConnexion refus\xE9"
            "e.");
  // The .invalid top-level domain is reserved and never resolves, so name resolution fails.
  EXPECT_EQ(Fetch("http://nonexistent.invalid/x", stream),
            "ENetSocketError: Erreur de socket # 11001\r\nH\xF4te non trouv\xE9.");
  // The same stream serves all three calls. /empty succeeds with no body, which shows the host
  // name matched without regard to case.
  EXPECT_EQ(Fetch("http://LocalHost:" + std::to_string(peers.Port("scripted")) + "/empty", stream),
            "")
      << "LOCALHOST in any case is 127.0.0.1";
}

TEST_F(PeerTest, TimedConnectGivesUpOnABlackHole) {
  hv::test::CountingProcessor window;
  // A plain TCP client, without HTTP, so only the connect is timed.
  TNetTCPClient client;
  client.Host = "127.0.0.1";
  client.Port = peers.Port("black_hole");
  const auto start = std::chrono::steady_clock::now();
  // The black hole never answers the connect, so Connect(600) must end in ENetConnectTimeout after
  // at least 550 ms.
  EXPECT_THROW(client.Connect(600), ENetConnectTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(550));
  // 600 ms in slices of 125 gives at least four passes of the window.
  EXPECT_GE(window.all, 4) << "every 125 ms of the connect";
  EXPECT_FALSE(client.Connected());
}

}  // namespace
