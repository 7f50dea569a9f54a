// Shrink's partial clear on hostile input: a member that is nothing but clear
// codes (256 then 2, 18 bits each) after a few hundred table entries. Each
// clear should cost what it frees, not a sweep of the whole table. Prints the
// median time per MiB of such input and per clear.
//
//   shrink_clear_bench RUNS MIB
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "transfer/zip/legacy_decoders.h"

namespace {

// LSB-first 9-bit codes, as shrink packs them at its starting width.
std::string HostileShrink(std::size_t bytes, std::size_t* clears) {
  std::string out;
  std::uint32_t bitbuf = 0;
  unsigned bits = 0;
  auto put = [&](std::uint32_t code) {
    bitbuf |= code << bits;
    bits += 9;
    while (bits >= 8) {
      out += static_cast<char>(bitbuf & 0xFF);
      bitbuf >>= 8;
      bits -= 8;
    }
  };
  for (int i = 0; i < 300; ++i) put('a');  // 299 table entries, all childless
  *clears = 0;
  while (out.size() < bytes) {
    put(256);
    put(2);
    ++*clears;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: shrink_clear_bench RUNS MIB\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const std::size_t mib = std::strtoul(argv[2], nullptr, 10);
  std::size_t clears = 0;
  const std::string input = HostileShrink(mib << 20, &clears);
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    hv::MemoryStream source;
    source.WriteBuffer(input.data(), input.size());
    source.SetPosition(0);
    hv::MemoryStream output;
    hv::LegacyOptions options;
    options.method = 1;
    options.input_budget = input.size();
    options.uncompressed_size = 0xFFFFFFFFu;
    const auto start = std::chrono::steady_clock::now();
    hv::DecodeLegacy(source, output, options);
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf("shrink, %zu MiB of partial clears (%zu clears): %.3f s per MiB, %.1f ns per clear\n",
              mib, clears, median / static_cast<double>(mib),
              median * 1e9 / static_cast<double>(clears));
  return 0;
}
