// The response side of the HTTP client: status line, header block, chunked
// framing and bodies, over a peer played from memory; and the request that
// follows, which must never carry a control character in its header block,
// whatever cookies the responses set.
//
// Input: one byte whose low six bits choose the size of the pieces the peer
// sends (so every boundary gets split somewhere) and whose bit 6 sets a body
// limit small enough for the inputs to cross, then the bytes of the
// responses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "installer/download_client.h"
#include "tests/http/http_test_support.h"
#include "transfer/http/net_exceptions.h"
#include "transfer/http/net_http.h"
#include "transfer/http/net_memory_channel.h"

namespace {

constexpr std::int64_t kSmallBodyLimit = 1024;

// Every way a response can be wrong ends in one of these.
void GetAndIgnoreFailures(TNetHTTP& http, const std::string& url) {
  hv::MemoryStream stream;
  try {
    http.Get(url, stream);
  } catch (const ENetException&) {
    return;
  }
  if (stream.Size() > http.MaxBodyLength) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 64 + 1;
  std::vector<std::string> pieces;
  for (std::size_t at = 1; at < size; at += piece) {
    pieces.emplace_back(reinterpret_cast<const char*>(data + at), std::min(piece, size - at));
  }
  TNetMemoryChannel channel(std::move(pieces));
  TNetHTTP http;
  hv::ApplyInstallerClientSettings(http);
  if ((data[0] & 0x40) != 0) http.MaxBodyLength = kSmallBodyLimit;
  http.SetChannel(&channel);
  GetAndIgnoreFailures(http, "http://fuzz.example/f");
  // A second exchange on what the first left over, or on a new connection.
  const std::size_t first_request = channel.Sent().size();
  GetAndIgnoreFailures(http, "http://fuzz.example/g");
  if (!hv::test::ControlCharactersIn(channel.Sent().substr(first_request)).empty()) std::abort();
  return 0;
}
