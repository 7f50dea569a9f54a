// The response side of the HTTP client: status line, header block, chunked
// framing and bodies, over a peer played from memory.
//
// Input: one byte choosing the size of the pieces the peer sends (so every
// boundary gets split somewhere), then the bytes of the response.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "transfer/http/net_exceptions.h"
#include "transfer/http/net_http.h"
#include "transfer/http/net_memory_channel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 64 + 1;
  std::vector<std::string> pieces;
  for (std::size_t at = 1; at < size; at += piece) {
    pieces.emplace_back(reinterpret_cast<const char*>(data + at), std::min(piece, size - at));
  }
  TNetMemoryChannel channel(std::move(pieces));
  TNetHTTP http;
  http.SetChannel(&channel);
  hv::MemoryStream stream;
  try {
    http.Get("http://fuzz.example/f", stream);
    // A second exchange on what the first left over.
    hv::MemoryStream again;
    http.Get("http://fuzz.example/g", again);
  } catch (const ENetException&) {
    // Every way a response can be wrong ends in one of these.
  }
  return 0;
}
