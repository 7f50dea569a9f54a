// The HTTP exchange as transcripts: the exact request bytes, and canned
// responses split at every boundary, over a peer played from memory.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "installer/download_client.h"
#include "tests/http/http_test_support.h"
#include "transfer/http/net_exceptions.h"
#include "transfer/http/net_http.h"
#include "transfer/http/net_memory_channel.h"

namespace {

using hv::test::InstallerRequest;

// What one Fetch observed. error_class stays empty on success. status and error_body are filled
// only in the ENetHTTPProtocolException branch, so any other failure leaves them at 0 and empty,
// and the expectations in kResponses rely on that.
struct Outcome {
  std::string body;
  std::string error_class;  // empty: success
  std::string message;
  int status = 0;          // of a protocol exception
  std::string error_body;  // of a protocol exception
  std::vector<std::string> events;
};

// Plays the pieces to a fresh client that has the installer settings. Each element of pieces is
// one delivery from the memory channel, so cutting a response into pieces makes the client's reads
// stop at those exact boundaries. The default MaxBodyLength is kUntilCloseMaximum, so only
// BodiesBeyondWhatTheClientHoldsFail sets a real limit.
Outcome Fetch(std::vector<std::string> pieces, const std::string& url = "http://h/f",
              std::int64_t max_body_length = TNetTCPConnection::kUntilCloseMaximum) {
  // The channel is declared before http, so it is destroyed after the client that holds a pointer
  // to it.
  TNetMemoryChannel channel(std::move(pieces));
  TNetHTTP http;
  hv::ApplyInstallerClientSettings(http);
  http.MaxBodyLength = max_body_length;
  http.SetChannel(&channel);
  Outcome outcome;
  // Attached before Get, so the begin/work/end lines of every body the client reads are recorded,
  // including the body of a refused response.
  hv::test::WorkEvents events;
  events.Attach(http);
  hv::MemoryStream stream;
  try {
    http.Get(url, stream);
  } catch (const ENetHTTPProtocolException& error) {
    outcome.error_class = hv::ExceptionClassName(error);
    outcome.message = error.Message();
    outcome.status = error.ErrorCode();
    outcome.error_body = error.ErrorMessage();
  } catch (const ENetException& error) {
    outcome.error_class = hv::ExceptionClassName(error);
    outcome.message = error.Message();
  }
  // Read after the try, so a failure still shows what had already been written. In "chunk data
  // longer than its size" the five bytes "hello" stay in body next to the protocol error.
  outcome.body = std::string(stream.View());
  outcome.events = events.lines;
  return outcome;
}

// One transcript and what it must give. error_class, message and error_body are empty, and status
// is 0, wherever that outcome does not carry them. reason labels every failed expectation.
struct ResponseCase {
  const char* reason;
  std::string response;
  std::string body;
  std::string error_class;
  std::string message;
  int status;
  std::string error_body;
};

// Has no blank line after it, so each case adds its own headers and then the empty line that ends
// the header block.
const std::string kOk = "HTTP/1.1 200 OK\r\n";
const std::string kProtocol = "ENetHTTPProtocolException";
// Already ends the header block, so chunk lines follow it directly.
const std::string kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";

// Concatenates text times times. A count of zero or less gives an empty string.
std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Complete interim responses with empty header blocks. They are repeated up to and just past
// kMaxInterimResponses to probe that bound for 100 and for 103.
const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
const std::string kEarlyHints = "HTTP/1.1 103 Early Hints\r\n\r\n";

// Every case runs whole, cut once at every byte position, and one byte per piece, so its expected
// outcome must not depend on how the bytes arrive. A status line whose code is not a number gives
// status -1. A close inside the status line gives an empty message, with the partial line kept as
// the error body.
const ResponseCase kResponses[] = {
    {"known length", kOk + "Content-Length: 5\r\n\r\nhello", "hello", "", "", 0, ""},
    {"header names match without case, values are trimmed",
     kOk + "content-LENGTH:   3  \r\n\r\nabc", "abc", "", "", 0, ""},
    {"interim 100 skipped", "HTTP/1.1 100 Continue\r\n\r\n" + kOk + "Content-Length: 2\r\n\r\nok",
     "ok", "", "", 0, ""},
    {"chunked, two chunks",
     kOk + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4\r\ndefg\r\n0\r\n\r\n", "abcdefg", "",
     "", 0, ""},
    {"chunk extensions are ignored",
     kOk + "Transfer-Encoding: chunked\r\n\r\n5;n=v\r\nhello\r\n0\r\n\r\n", "hello", "", "", 0, ""},
    {"trailer lines are read to their end",
     kOk + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\nT: 1\r\n\r\n", "ab", "", "", 0, ""},
    {"until close", kOk + "\r\nall of it", "all of it", "", "", 0, ""},
    {"length zero", kOk + "Content-Length: 0\r\n\r\n", "", "", "", 0, ""},
    {"204 has no body", "HTTP/1.1 204 No Content\r\n\r\n", "", "", "", 0, ""},
    {"404 carries its body", "HTTP/1.1 404 Not Found\r\nContent-Length: 6\r\n\r\nabsent", "",
     "ENetHTTPProtocolException", "HTTP/1.1 404 Not Found", 404, "absent"},
    {"500 with a chunked body",
     "HTTP/1.1 500 Boom\r\nTransfer-Encoding: chunked\r\n\r\n5\r\npanne\r\n0\r\n\r\n", "",
     "ENetHTTPProtocolException", "HTTP/1.1 500 Boom", 500, "panne"},
    {"302 is not followed", "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n", "",
     "ENetHTTPProtocolException", "HTTP/1.1 302 Found", 302, ""},
    {"200 with a Location is a redirect", kOk + "Location: /x\r\nContent-Length: 2\r\n\r\nok", "",
     "ENetHTTPProtocolException", "HTTP/1.1 200 OK", 200, "ok"},
    {"401 needs credentials nobody gave", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 1\r\n\r\nx",
     "", "ENetHTTPProtocolException", "HTTP/1.1 401 Unauthorized", 401, "x"},
    {"status that is no number", "HTTP/1.1 abc\r\nContent-Length: 0\r\n\r\n", "",
     "ENetHTTPProtocolException", "HTTP/1.1 abc", -1, ""},
    {"nothing at all", "", "", "ENetConnectionClosed",
     "La connexion s'est termin\xE9"
     "e proprement.",
     0, ""},
    {"close in the status line", "HTTP/1.1 20", "", "ENetHTTPProtocolException", "", -1,
     "HTTP/1.1 20"},
    {"close in the headers of a 200", kOk + "Content-Le", "", "ENetException",
     "Undefined situation", 0, ""},
    {"close in a known-length body", kOk + "Content-Length: 10\r\n\r\n", "", "ENetConnectionClosed",
     "La connexion s'est termin\xE9"
     "e proprement.",
     0, ""},
    {"close in a chunk", kOk + "Transfer-Encoding: chunked\r\n\r\na\r\n", "",
     "ENetConnectionClosed",
     "La connexion s'est termin\xE9"
     "e proprement.",
     0, ""},
    {"a chunk size that is no number", kOk + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", "",
     kProtocol, "HTTP/1.1 200 OK", 200, ""},
    // Framings of a hostile server: a failure with the status line, never a
    // wrong body reported as a success.
    {"a negative Content-Length", kOk + "Content-Length: -5\r\n\r\nhello", "", kProtocol,
     "HTTP/1.1 200 OK", 200, ""},
    {"a Content-Length beyond what the client holds",
     kOk + "Content-Length: 3000000000\r\n\r\n" + std::string(100, 'L'), "", kProtocol,
     "HTTP/1.1 200 OK", 200, ""},
    {"a Content-Length that is no number", kOk + "Content-Length: 12abc\r\n\r\n", "", kProtocol,
     "HTTP/1.1 200 OK", 200, ""},
    {"Content-Length values that disagree",
     kOk + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", "", kProtocol, "HTTP/1.1 200 OK",
     200, ""},
    {"Content-Length values that agree", kOk + "Content-Length: 5, 5\r\n\r\nhello", "hello", "", "",
     0, ""},
    {"chunked in any letter case", kOk + "Transfer-Encoding: CHUNKED\r\n\r\n2\r\nab\r\n0\r\n\r\n",
     "ab", "", "", 0, ""},
    {"chunked as the last coding of several lines",
     kOk + "Transfer-Encoding: gzip\r\nTransfer-encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n",
     "ab", "", "", 0, ""},
    {"a word that contains chunked is another coding",
     kOk + "Transfer-Encoding: xchunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", "2\r\nab\r\n0\r\n\r\n", "",
     "", 0, ""},
    {"chunked wins over Content-Length",
     kOk + "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\na\r\n0123456789\r\n0\r\n\r\n",
     "0123456789", "", "", 0, ""},
    {"blanks after a chunk size, before an extension or alone",
     kChunked + "2 \t;name=\"x y\"\r\nab\r\n1  \r\nc\r\n0\r\n\r\n", "abc", "", "", 0, ""},
    {"a chunk size followed by something else", kChunked + "5 junk\r\nhello\r\n0\r\n\r\n", "",
     kProtocol, "HTTP/1.1 200 OK", 200, ""},
    {"a chunk size with a sign", kChunked + "+5\r\nhello\r\n0\r\n\r\n", "", kProtocol,
     "HTTP/1.1 200 OK", 200, ""},
    {"a chunk size beyond what the client holds", kChunked + "100000000\r\nhello\r\n0\r\n\r\n", "",
     kProtocol, "HTTP/1.1 200 OK", 200, ""},
    {"an empty line where a chunk size belongs", kChunked + "\r\n5\r\nhello\r\n0\r\n\r\n", "",
     kProtocol, "HTTP/1.1 200 OK", 200, ""},
    {"a bare line feed after a chunk's data", kChunked + "5\r\nhello\n0\r\n\r\n", "hello", "", "",
     0, ""},
    {"chunk data longer than its size", kChunked + "5\r\nhelloXX\r\n0\r\n\r\n", "hello", kProtocol,
     "HTTP/1.1 200 OK", 200, ""},
    {"chunk data without its line end", kChunked + "5\r\nhello0\r\n\r\n", "hello", kProtocol,
     "HTTP/1.1 200 OK", 200, ""},
    {"the longest run of interim responses is skipped",
     Repeated(kContinue, TNetHTTPProtocol::kMaxInterimResponses) + kOk +
         "Content-Length: 2\r\n\r\nok",
     "ok", "", "", 0, ""},
    {"one interim response more fails",
     Repeated(kContinue, TNetHTTPProtocol::kMaxInterimResponses + 1) + kOk +
         "Content-Length: 2\r\n\r\nok",
     "", kProtocol, "HTTP/1.1 100 Continue", 100, ""},
    {"a refused response whose framing breaks the rules still gives its status",
     "HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcX\r\n0\r\n\r\n", "",
     kProtocol, "HTTP/1.1 404 Not Found", 404, "abc"},
    {"error body cut short still gives the status",
     "HTTP/1.1 404 Not Found\r\nContent-Length: 10\r\n\r\n", "", "ENetHTTPProtocolException",
     "HTTP/1.1 404 Not Found", 404, ""},
    {"error body cut short keeps what came",
     "HTTP/1.1 404 Not Found\r\nContent-Length: 10\r\n\r\nabc", "", kProtocol,
     "HTTP/1.1 404 Not Found", 404, "abc"},
    // Every informational status but 101 announces the final response.
    {"interim 103 skipped",
     "HTTP/1.1 103 Early Hints\r\nLink: </s.css>; rel=preload\r\n\r\n" + kOk +
         "Content-Length: 2\r\n\r\nok",
     "ok", "", "", 0, ""},
    {"interim 102 and 199 skipped",
     "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 199 Other\r\n\r\n" + kOk +
         "Content-Length: 2\r\n\r\nok",
     "ok", "", "", 0, ""},
    {"the bound counts every interim status",
     Repeated(kEarlyHints, TNetHTTPProtocol::kMaxInterimResponses) + kOk +
         "Content-Length: 2\r\n\r\nok",
     "ok", "", "", 0, ""},
    {"one interim 103 more fails",
     Repeated(kEarlyHints, TNetHTTPProtocol::kMaxInterimResponses + 1) + kOk +
         "Content-Length: 2\r\n\r\nok",
     "", kProtocol, "HTTP/1.1 103 Early Hints", 103, ""},
    // After a 101 the connection speaks another protocol: nothing of it is
    // read as a body.
    {"101 is refused without a body",
     "HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\nConnection: Upgrade\r\n\r\nh2c frames",
     "", kProtocol, "HTTP/1.1 101 Switching Protocols", 101, ""},
    {"304 has no body", "HTTP/1.1 304 Not Modified\r\n\r\n", "", kProtocol,
     "HTTP/1.1 304 Not Modified", 304, ""},
};

// Compares all five fields. split names the cut that failed. The class check also prints the
// message actually raised, which identifies an unexpected exception.
void ExpectOutcome(const Outcome& got, const ResponseCase& c, const std::string& split) {
  EXPECT_EQ(got.error_class, c.error_class) << c.reason << split << " " << got.message;
  EXPECT_EQ(got.message, c.message) << c.reason << split;
  EXPECT_EQ(got.body, c.body) << c.reason << split;
  EXPECT_EQ(got.status, c.status) << c.reason << split;
  EXPECT_EQ(got.error_body, c.error_body) << c.reason << split;
}

// Each response arrives as a single piece.
TEST(HttpResponses, WholeResponse) {
  for (const auto& c : kResponses) ExpectOutcome(Fetch({c.response}), c, "");
}

// at runs from 1 to size - 1, so both pieces are never empty. "HTTP/1.1 20" (11 bytes) gives cuts
// 1 to 10. The empty response of "nothing at all" runs no iteration here.
TEST(HttpResponses, SplitAtEveryBoundary) {
  for (const auto& c : kResponses) {
    for (std::size_t at = 1; at < c.response.size(); ++at) {
      ExpectOutcome(Fetch({c.response.substr(0, at), c.response.substr(at)}), c,
                    " split at " + std::to_string(at));
    }
  }
}

// One piece per byte. For the empty response the vector stays empty, so the channel has nothing to
// deliver.
TEST(HttpResponses, ByteByByte) {
  for (const auto& c : kResponses) {
    std::vector<std::string> bytes;
    for (const char b : c.response) bytes.emplace_back(1, b);
    ExpectOutcome(Fetch(bytes), c, " byte by byte");
  }
}

// fits means the response's body is exactly the 10 bytes "0123456789". A case that does not fit
// carries one byte more.
struct BodyLimitCase {
  const char* reason;
  std::string response;
  bool fits;
};

// Against a limit of 10 bytes.
const BodyLimitCase kBodyLimits[] = {
    {"a known length at the limit", kOk + "Content-Length: 10\r\n\r\n0123456789", true},
    {"a known length beyond it", kOk + "Content-Length: 11\r\n\r\n0123456789a", false},
    {"until close at the limit", kOk + "\r\n0123456789", true},
    {"until close beyond it", kOk + "\r\n0123456789a", false},
    {"chunks at the limit", kChunked + "6\r\n012345\r\n4\r\n6789\r\n0\r\n\r\n", true},
    {"chunks beyond it", kChunked + "6\r\n012345\r\n5\r\n6789a\r\n0\r\n\r\n", false},
};

// All three framings are held to the same limit of 10. Chunks of 6 and 4 pass, while 6 and 5 fail,
// so the limit applies to the sum of the chunks, not to each chunk. A refusal carries the 200
// status line as its message.
TEST(HttpResponses, BodiesBeyondWhatTheClientHoldsFail) {
  for (const auto& c : kBodyLimits) {
    const Outcome got = Fetch({c.response}, "http://h/f", 10);
    EXPECT_EQ(got.error_class, c.fits ? "" : kProtocol) << c.reason;
    if (c.fits) {
      EXPECT_EQ(got.body, "0123456789") << c.reason;
    } else {
      EXPECT_EQ(got.message, "HTTP/1.1 200 OK") << c.reason;
    }
  }
}

// The body is kMaxErrorBodyKept bytes of 'k' followed by 100000 of 'd', so the exception must hold
// exactly the 'k' part. The second piece is answered only if the rest of the 404 body was read and
// dropped. Connects() of 1 shows that the same connection served both requests.
TEST(HttpResponses, AnErrorBodyKeepsItsFirst64KiBAndIsReadToItsEnd) {
  const std::string body =
      std::string(TNetHTTPProtocol::kMaxErrorBodyKept, 'k') + std::string(100000, 'd');
  TNetMemoryChannel channel({"HTTP/1.1 404 Not Found\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body,
                             kOk + "Content-Length: 2\r\n\r\nok"});
  TNetHTTP http;
  http.SetChannel(&channel);
  hv::MemoryStream refused;
  try {
    http.Get("http://h/1", refused);
    // ADD_FAILURE records the failure without leaving the test, so the second request still runs.
    ADD_FAILURE() << "404 not raised";
  } catch (const ENetHTTPProtocolException& error) {
    EXPECT_EQ(error.ErrorMessage(), body.substr(0, TNetHTTPProtocol::kMaxErrorBodyKept));
  }
  hv::MemoryStream next;
  http.Get("http://h/2", next);
  EXPECT_EQ(next.View(), "ok") << "the rest was read and dropped";
  EXPECT_EQ(channel.Connects(), 1);
}

// Builds a status line that is length_with_cr bytes long up to and including the CR, plus an LF.
// For 16384: the prefix is 16 bytes, then 16367 'x' and the CR, giving 16384. length_with_cr must
// exceed the prefix's 16 bytes plus one.
std::string LongStatus(std::size_t length_with_cr) {
  const std::string prefix = "HTTP/1.1 200 OK ";
  return prefix + std::string(length_with_cr - prefix.size() - 1, 'x') + "\r\n";
}

// 16384 bytes up to the CR are accepted and 16385 raise ENetLineTooLong, for the status line and
// for a header alike. "X-Long: " is 8 bytes, plus 16375 'y' and the CR makes 16384. The extra "X"
// makes 16385.
TEST(HttpResponses, StatusAndHeaderLinesUpToTheLimit) {
  EXPECT_EQ(Fetch({LongStatus(16384) + "Content-Length: 2\r\n\r\nok"}).body, "ok");
  EXPECT_EQ(Fetch({LongStatus(16385) + "Content-Length: 2\r\n\r\nok"}).error_class,
            "ENetLineTooLong");
  const std::string header = "X-Long: " + std::string(16384 - 9, 'y') + "\r\n";
  EXPECT_EQ(Fetch({kOk + header + "Content-Length: 2\r\n\r\nok"}).body, "ok");
  EXPECT_EQ(Fetch({kOk + "X" + header + "Content-Length: 2\r\n\r\nok"}).error_class,
            "ENetLineTooLong");
}

// The loop runs kMaxHeaderLines + 1 times, one line past the bound. In the second block each line
// is 16006 bytes up to its CR, under the line limit, so only the size of the block as a whole can
// trip.
TEST(HttpResponses, HeaderBlockIsBounded) {
  std::string many = kOk;
  for (std::size_t i = 0; i <= TNetHTTPProtocol::kMaxHeaderLines; ++i) many += "X-A: 1\r\n";
  EXPECT_EQ(Fetch({many + "\r\n"}).error_class, "ENetHeaderBlockTooLarge");
  std::string big = kOk;
  for (int i = 0; i < 20; ++i) big += "X-B: " + std::string(16000, 'b') + "\r\n";
  EXPECT_EQ(Fetch({big + "\r\n"}).error_class, "ENetHeaderBlockTooLarge");
}

// A known length gives one begin/work/end triple with its length. Chunked gives one triple per
// chunk (3, then 4). Until close gives "begin 0" and "end" with no work line even though "abc"
// arrives. A zero length gives no events at all.
TEST(HttpEvents, KnownLengthChunkedAndUntilClose) {
  EXPECT_EQ(Fetch({kOk + "Content-Length: 5\r\n\r\n", "hello"}).events,
            (std::vector<std::string>{"begin 5", "work 5", "end"}));
  EXPECT_EQ(
      Fetch({kOk + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4\r\ndefg\r\n0\r\n\r\n"}).events,
      (std::vector<std::string>{"begin 3", "work 3", "end", "begin 4", "work 4", "end"}));
  EXPECT_EQ(Fetch({kOk + "\r\n", "abc"}).events, (std::vector<std::string>{"begin 0", "end"}));
  EXPECT_TRUE(Fetch({kOk + "Content-Length: 0\r\n\r\n"}).events.empty());
  EXPECT_EQ(Fetch({"HTTP/1.1 404 Not Found\r\nContent-Length: 6\r\n\r\nabsent"}).events,
            (std::vector<std::string>{"begin 6", "work 6", "end"}))
      << "a refused response's body is reported before the exception";
}

// An empty proxy means a direct connection. connected_host and connected_port are where the
// channel was asked to connect, so a proxy case expects the proxy there and not the URL's host.
struct RequestCase {
  const char* reason;
  std::string url;
  std::string proxy;
  int proxy_port;
  std::string request;
  std::string connected_host;
  int connected_port;
};

// Through a proxy the target is absolute and always carries the port, even the default 80, but
// drops the user information and the fragment. Directly, Host leaves out port 80 whether or not it
// was written, and keeps any other port.
const RequestCase kRequests[] = {
    {"the installer's first download", "http://serveur.example/ravel/install/GDS32.DLL", "", 0,
     InstallerRequest("/ravel/install/GDS32.DLL", "serveur.example"), "serveur.example", 80},
    {"a port other than 80 goes into Host", "http://serveur.example:8080/a/b.zip", "", 0,
     InstallerRequest("/a/b.zip", "serveur.example:8080"), "serveur.example", 8080},
    {"an explicit port 80 is left out of Host", "http://serveur.example:80/a", "", 0,
     InstallerRequest("/a", "serveur.example"), "serveur.example", 80},
    {"through a proxy: absolute target with the port",
     "http://serveur.example/ravel/install/GDS32.DLL", "proxy.lan", 3128,
     InstallerRequest("http://serveur.example:80/ravel/install/GDS32.DLL", "serveur.example"),
     "proxy.lan", 3128},
    {"through a proxy: no user information, no bookmark", "http://u:p@serveur.example:81/x?q=1#b",
     "proxy.lan", 8080, InstallerRequest("http://serveur.example:81/x?q=1", "serveur.example:81"),
     "proxy.lan", 8080},
    {"the target is sent as written, not encoded", "http://h/dir with blank/%41", "", 0,
     InstallerRequest("/dir with blank/%41", "h"), "h", 80},
};

// The proxy settings are applied after SetChannel but before Get. SendCalls() of 1 shows that the
// request line and every header leave in a single write.
TEST(HttpRequests, ExactBytesOnTheWire) {
  for (const auto& c : kRequests) {
    TNetMemoryChannel channel({kOk + "Content-Length: 0\r\n\r\n"});
    TNetHTTP http;
    hv::ApplyInstallerClientSettings(http);
    http.SetChannel(&channel);
    http.ProxyParams.ProxyServer = c.proxy;
    http.ProxyParams.ProxyPort = c.proxy_port;
    hv::MemoryStream stream;
    http.Get(c.url, stream);
    EXPECT_EQ(channel.Sent(), c.request) << c.reason;
    EXPECT_EQ(channel.SendCalls(), 1) << c.reason << ": the request goes out in one write";
    EXPECT_EQ(channel.ConnectedHost(), c.connected_host) << c.reason;
    EXPECT_EQ(channel.ConnectedPort(), c.connected_port) << c.reason;
  }
}

struct RefusedUrlCase {
  const char* reason;
  std::string url;
  std::string proxy;
  std::string error_class;
  std::string message;
};

// The unknown protocol raises an empty message. The case without a host sets a proxy, so the check
// on the URL applies even when the connection would go to the proxy.
const RefusedUrlCase kRefusedUrls[] = {
    {"https without a secure channel", "https://h/x", "", "ENetChannelInvalid",
     "Valeur de canal incorrecte"},
    {"https through a proxy", "https://h/x", "proxy", "ENetChannelInvalid",
     "Valeur de canal incorrecte"},
    {"unknown protocol without a port", "ftp://h/x", "", "ENetUnknownProtocol", ""},
    {"no host", "http:///x", "proxy", "ENetURIException", "Le champ h\xF4te est vide"},
};

// The channel is built with nothing to deliver. Connects() of 0 shows that every refusal comes
// before any connection is attempted. ExceptionClassName is compared with EXPECT_STREQ because it
// yields a C string.
TEST(HttpRequests, RefusedUrls) {
  for (const auto& c : kRefusedUrls) {
    TNetMemoryChannel channel;
    TNetHTTP http;
    http.SetChannel(&channel);
    http.ProxyParams.ProxyServer = c.proxy;
    http.ProxyParams.ProxyPort = 3128;
    hv::MemoryStream stream;
    try {
      http.Get(c.url, stream);
      ADD_FAILURE() << c.reason;
    } catch (const ENetException& error) {
      EXPECT_STREQ(hv::ExceptionClassName(error), c.error_class.c_str()) << c.reason;
      EXPECT_EQ(error.Message(), c.message) << c.reason;
    }
    EXPECT_EQ(channel.Connects(), 0) << c.reason;
  }
}

// Two downloads in a row with one client; the body of the second.
std::string FetchTwice(TNetMemoryChannel& channel, const std::string& first_url,
                       const std::string& second_url) {
  // A bare client without the installer settings. The first body is only read so that the
  // connection is in a known state for the second Get.
  TNetHTTP http;
  http.SetChannel(&channel);
  hv::MemoryStream first;
  http.Get(first_url, first);
  hv::MemoryStream second;
  http.Get(second_url, second);
  return std::string(second.View());
}

// The first response says Connection: close, so the second Get must connect again. That connect
// must use port 80 from the second URL, not the 8080 used for the first.
TEST(HttpRequests, AUrlWithoutPortGoesToPort80AfterOneWithAPort) {
  TNetMemoryChannel channel(
      {kOk + "Content-Length: 0\r\nConnection: close\r\n\r\n", kOk + "Content-Length: 0\r\n\r\n"});
  FetchTwice(channel, "http://primary:8080/a", "http://fallback/b");
  EXPECT_EQ(channel.ConnectedHost(), "fallback");
  EXPECT_EQ(channel.ConnectedPort(), 80);
}

// The connection options are a list of tokens in any letter case, on one
// line or several; an HTTP/1.0 server keeps the connection only when it says
// so.
TEST(HttpKeepAlive, ReusesTheConnectionUnlessTheServerSaysClose) {
  const std::string ok10 = "HTTP/1.0 200 OK\r\n";
  const struct Case {
    const char* reason;
    std::string first;  // the status line and headers of the first response
    int connects;
  } cases[] = {
      {"no Connection header keeps it open", kOk, 1},
      {"Connection: close closes it", kOk + "Connection:  Close \r\n", 2},
      {"close after another option", kOk + "Connection: keep-alive, close\r\n", 2},
      {"close before another option, without blanks", kOk + "Connection: CLOSE,Upgrade\r\n", 2},
      {"close on a second Connection line", kOk + "Connection: keep-alive\r\nConnection: close\r\n",
       2},
      {"close among empty items", kOk + "Connection: ,, close ,\r\n", 2},
      {"a word that contains close is another option", kOk + "Connection: closed, x-close\r\n", 1},
      {"close in Proxy-Connection", kOk + "Proxy-Connection: keep-alive, close\r\n", 2},
      {"an HTTP/1.0 response without keep-alive closes it", ok10, 2},
      {"an HTTP/1.0 response with another option closes it", ok10 + "Connection: x-other\r\n", 2},
      {"an HTTP/1.0 response with keep-alive keeps it", ok10 + "Connection: Keep-Alive\r\n", 1},
      {"an HTTP/1.0 proxy's keep-alive keeps it", ok10 + "Proxy-Connection: keep-alive\r\n", 1},
      {"an HTTP/1.0 response that says keep-alive and close closes it",
       ok10 + "Connection: keep-alive\r\nConnection: close\r\n", 2},
      {"Transfer-Encoding and Content-Length both close it", kOk + "Transfer-Encoding: chunked\r\n",
       2},
  };
  // Only the last case mentions chunked. Its first response then carries both Transfer-Encoding
  // and Content-Length: 1 with a chunked body, while the other cases carry the single byte "a".
  for (const auto& c : cases) {
    const bool chunked = c.first.find("chunked") != std::string::npos;
    TNetMemoryChannel channel(
        {c.first + "Content-Length: 1\r\n\r\n" + (chunked ? "1\r\nc\r\n0\r\n\r\n" : "a"),
         kOk + "Content-Length: 1\r\n\r\nz"});
    // The second body must be "z" in every case, so the first response must be consumed to its
    // exact end. Connects() then tells reuse (1) from a new connection (2).
    EXPECT_EQ(FetchTwice(channel, "http://h/1", "http://h/2"), "z") << c.reason;
    EXPECT_EQ(channel.Connects(), c.connects) << c.reason;
  }
}

// The 101 fails and ends the connection. The next Get connects again (2 connects) and still reads
// its own response.
TEST(HttpKeepAlive, ASwitchOfProtocolsEndsTheConnection) {
  TNetMemoryChannel channel({"HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n",
                             kOk + "Content-Length: 1\r\n\r\nz"});
  TNetHTTP http;
  http.SetChannel(&channel);
  hv::MemoryStream switched;
  EXPECT_THROW(http.Get("http://h/1", switched), ENetHTTPProtocolException);
  hv::MemoryStream next;
  http.Get("http://h/2", next);
  EXPECT_EQ(next.View(), "z");
  EXPECT_EQ(channel.Connects(), 2);
}

// A server that answers a refusal with a short body, after its head, and
// keeps the connection open: the status is reported with what came,
// whatever the framing promised.
TEST(HttpResponses, AShortErrorBodyOnAConnectionLeftOpenGivesTheStatus) {
  const struct {
    const char* reason;
    std::string head;
  } cases[] = {
      {"until close", "HTTP/1.1 404 Not Found\r\n\r\n"},
      {"a length that promises more", "HTTP/1.1 404 Not Found\r\nContent-Length: 100\r\n\r\n"},
      {"a chunk that promises more",
       "HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n64\r\n"},
  };
  // With SilentAtEnd the channel sends nothing after its pieces and reports no close, as the read
  // timeout of AnUnfinishedExchangeClosesTheConnection shows. The body's end is never marked. The
  // chunk size 64 is hexadecimal, a promise of 100 bytes.
  for (const auto& c : cases) {
    TNetMemoryChannel channel({c.head, "page absente"});
    channel.SilentAtEnd = true;
    TNetHTTP http;
    http.SetChannel(&channel);
    hv::MemoryStream stream;
    try {
      http.Get("http://h/1", stream);
      ADD_FAILURE() << c.reason << ": no exception";
    } catch (const ENetHTTPProtocolException& error) {
      EXPECT_EQ(error.Message(), "HTTP/1.1 404 Not Found") << c.reason;
      EXPECT_EQ(error.ErrorMessage(), "page absente") << c.reason;
    } catch (const ENetException& error) {
      ADD_FAILURE() << c.reason << ": " << hv::ExceptionClassName(error) << " " << error.Message();
    }
    // The connection is dropped, because bytes still owed to the refused response could otherwise
    // be read as the next response.
    EXPECT_FALSE(channel.SocketOpen()) << c.reason << ": the rest may still come";
  }
}

TEST(HttpKeepAlive, AnUnfinishedExchangeClosesTheConnection) {
  // Only the status line arrives, and then the channel goes quiet, so the Get can end only in a
  // read timeout.
  TNetMemoryChannel channel({kOk});
  channel.SilentAtEnd = true;
  TNetHTTP http;
  http.SetChannel(&channel);
  http.ReadTimeout = 10;
  hv::MemoryStream stream;
  EXPECT_THROW(http.Get("http://h/1", stream), ENetReadTimeout);
  EXPECT_FALSE(channel.SocketOpen()) << "a late answer must not be taken for the next response";
}

// The request of a second download from h, after a first one answered with
// the given header lines and no body.
std::string RequestAfter(const std::string& first_headers, const std::string& first_url,
                         const std::string& second_url) {
  // The first response carries the given header lines and a zero length, so its cookies are stored
  // and nothing else is read.
  TNetMemoryChannel channel(
      {kOk + first_headers + "Content-Length: 0\r\n\r\n", kOk + "Content-Length: 0\r\n\r\n"});
  TNetHTTP http;
  hv::ApplyInstallerClientSettings(http);
  http.SetChannel(&channel);
  hv::MemoryStream first;
  http.Get(first_url, first);
  EXPECT_NE(http.CookieManager(), nullptr);
  // The length of the first request, so that the returned text is only the bytes of the second
  // request.
  const std::size_t first_request = channel.Sent().size();
  hv::MemoryStream second;
  http.Get(second_url, second);
  return channel.Sent().substr(first_request);
}

TEST(HttpCookies, APathlessCookieIsNeverSentAndTheOtherComesLast) {
  // Only the cookie with Path=/ comes back. The header name written as "Set-cookie" shows that
  // names match without regard to case.
  EXPECT_EQ(RequestAfter("Set-Cookie: withpath=1; Path=/\r\nSet-cookie: nopath=2\r\n",
                         "http://h/a/1", "http://h/a/2"),
            InstallerRequest("/a/2", "h", "withpath=1"));
}

TEST(HttpCookies, NoControlCharacterEverLeavesInARequestHeader) {
  // The 32 codes below 0x20 and 0x7F, 33 in all. With two header names that makes 66 exchanges.
  std::vector<char> controls;
  for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
  controls.push_back('\x7F');
  for (const char* header : {"Set-Cookie", "Set-cookie2"}) {
    for (const char control : controls) {
      // For each code, one cookie carries it in its value, another in its name, and a third is
      // clean. Only ok=1 may come back.
      const std::string in_value = std::string("v=a") + control + "b; Path=/";
      const std::string in_name = std::string("n") + control + "m=1; Path=/";
      const std::string request = RequestAfter(header + (": " + in_value) + "\r\n" + header + ": " +
                                                   in_name + "\r\n" + header + ": ok=1; Path=/\r\n",
                                               "http://h/1", "http://h/2");
      EXPECT_EQ(hv::test::ControlCharactersIn(request), "")
          << header << " " << static_cast<int>(control);
      // A line feed ends the header line at the client's reader: what
      // follows it is a line of its own, no cookie.
      EXPECT_EQ(request, InstallerRequest("/2", "h", "ok=1"))
          << header << " " << static_cast<int>(control);
    }
  }
}

// AllowCookies is cleared before the first Get, so a response that sets a cookie still leaves
// CookieManager() null.
TEST(HttpCookies, JarExistsOnlyWhenAllowed) {
  TNetMemoryChannel channel({kOk + "Set-Cookie: a=1; Path=/\r\nContent-Length: 0\r\n\r\n"});
  TNetHTTP http;
  http.AllowCookies = false;
  http.SetChannel(&channel);
  hv::MemoryStream stream;
  http.Get("http://h/", stream);
  EXPECT_EQ(http.CookieManager(), nullptr);
}

}  // namespace
