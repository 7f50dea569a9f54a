// Raw decoder throughput: our inflater against zlib's raw inflate and
// libdeflate on the same streams. Reads raw deflate or deflate64 streams
// (files holding only the compressed bytes) and the expected content, decodes
// each several times with each decoder and prints the median MB/s of output.
//
//   inflate_bench RUNS NAME deflate|deflate64 STREAM EXPECTED [NAME ...]
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "transfer/zip/crc32.h"
#include "transfer/zip/inflater.h"

namespace {

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Output that only counts, as a disk would take it without the disk.
class NullStream final : public hv::Stream {
 public:
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void*, std::size_t count) override { return count; }
  std::int64_t Seek(std::int64_t, Origin) override { return 0; }
  std::int64_t Size() const override { return 0; }
  void SetSize(std::int64_t) override {}
};

double MedianSeconds(int runs, const std::function<void()>& decode) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    decode();
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s produced wrong output\n", what);
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || (argc - 2) % 4 != 0) {
    std::fprintf(stderr,
                 "usage: inflate_bench RUNS NAME deflate|deflate64 STREAM EXPECTED [...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::printf("%-22s %10s %12s %12s %12s %12s %9s %9s\n", "stream", "MB out", "ours MB/s",
              "zlib MB/s", "zlib+crc", "libdeflate", "ours/zlib", "ld/zlib");
  for (int a = 2; a + 3 < argc; a += 4) {
    const std::string name = argv[a];
    const bool deflate64 = std::string(argv[a + 1]) == "deflate64";
    const std::string compressed = ReadAll(argv[a + 2]);
    const std::string expected = ReadAll(argv[a + 3]);
    const double megabytes = static_cast<double>(expected.size()) / 1e6;
    hv::Crc32 expected_crc;
    expected_crc.Update(expected.data(), expected.size());

    hv::MemoryStream source;
    source.WriteBuffer(compressed.data(), compressed.size());
    const double ours = MedianSeconds(runs, [&] {
      source.SetPosition(0);
      NullStream sink;
      hv::InflateOptions options;
      options.deflate64 = deflate64;
      const hv::InflateResult result = hv::Inflate(source, sink, options);
      Check(result.crc == expected_crc.Value() && result.written == expected.size(),
            "our inflater");
    });

    double zlib = 0;
    double zlib_crc = 0;
    double libdeflate = 0;
    if (!deflate64) {
      std::vector<unsigned char> out(256 * 1024);
      auto zlib_run = [&](bool with_crc) {
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
        z.avail_in = static_cast<uInt>(compressed.size());
        std::size_t total = 0;
        uLong crc = crc32(0, nullptr, 0);
        int status = Z_OK;
        while (status == Z_OK) {
          z.next_out = out.data();
          z.avail_out = static_cast<uInt>(out.size());
          status = inflate(&z, Z_NO_FLUSH);
          const std::size_t produced = out.size() - z.avail_out;
          if (with_crc) crc = crc32(crc, out.data(), static_cast<uInt>(produced));
          total += produced;
        }
        inflateEnd(&z);
        Check(status == Z_STREAM_END && total == expected.size() &&
                  (!with_crc || crc == expected_crc.Value()),
              "zlib");
      };
      zlib = MedianSeconds(runs, [&] { zlib_run(false); });
      zlib_crc = MedianSeconds(runs, [&] { zlib_run(true); });
      std::vector<char> whole(expected.size());
      libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
      libdeflate = MedianSeconds(runs, [&] {
        std::size_t produced = 0;
        const libdeflate_result result =
            libdeflate_deflate_decompress(decompressor, compressed.data(), compressed.size(),
                                          whole.data(), whole.size(), &produced);
        Check(result == LIBDEFLATE_SUCCESS && produced == expected.size(), "libdeflate");
      });
      libdeflate_free_decompressor(decompressor);
    }
    if (deflate64) {
      std::printf("%-22s %10.1f %12.1f %12s %12s %12s %9s %9s\n", name.c_str(), megabytes,
                  megabytes / ours, "-", "-", "-", "-", "-");
    } else {
      std::printf("%-22s %10.1f %12.1f %12.1f %12.1f %12.1f %9.2f %9.2f\n", name.c_str(), megabytes,
                  megabytes / ours, megabytes / zlib, megabytes / zlib_crc, megabytes / libdeflate,
                  zlib / ours, zlib / libdeflate);
    }
  }
  return 0;
}
