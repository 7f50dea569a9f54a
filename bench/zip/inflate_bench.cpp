// Raw decoder throughput: our inflater against zlib's raw inflate and
// libdeflate on the same streams. Reads raw deflate or deflate64 streams
// (files holding only the compressed bytes) and the expected content, decodes
// each several times with each decoder, the decoders taking turns within each
// round so that all of them see the same machine load, and prints the median
// MB/s of output.
//
// Our inflater always checksums what it writes (extraction needs the CRC), so
// the fair anchors count a CRC-32 too: zlib's crc32 over each output block,
// and libdeflate's crc32 over its whole-size output buffer.
//
// Times are the thread's CPU time, not wall time: the machines this runs on
// are shared, and a decoder that loses the processor for a while would
// otherwise look slow for it.
//
//   inflate_bench RUNS NAME deflate|deflate64 STREAM EXPECTED [NAME ...]
#include <libdeflate.h>
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/memory_stream.h"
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

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double Seconds(const std::function<void()>& decode) {
  const double start = ThreadSeconds();
  decode();
  return ThreadSeconds() - start;
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s produced wrong output\n", what);
    std::exit(1);
  }
}

struct Decoder {
  const char* name;
  std::function<void()> decode;
  std::vector<double> times;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || (argc - 2) % 4 != 0) {
    std::fprintf(stderr,
                 "usage: inflate_bench RUNS NAME deflate|deflate64 STREAM EXPECTED [...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::printf("%-24s %7s %10s %10s %10s %10s %10s %9s %9s\n", "stream", "MB out", "ours", "zlib",
              "zlib+crc", "libdeflate", "ld+crc", "ours/z+c", "ours/ld+c");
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
    std::vector<Decoder> decoders;
    decoders.push_back({"ours", [&] {
                          source.SetPosition(0);
                          NullStream sink;
                          hv::InflateOptions options;
                          options.deflate64 = deflate64;
                          const hv::InflateResult result = hv::Inflate(source, sink, options);
                          Check(result.crc == expected_crc.Value() &&
                                    result.written == expected.size(),
                                "our inflater");
                        }});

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
    std::vector<char> whole(expected.size());
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    auto libdeflate_run = [&](bool with_crc) {
      std::size_t produced = 0;
      const libdeflate_result result =
          libdeflate_deflate_decompress(decompressor, compressed.data(), compressed.size(),
                                        whole.data(), whole.size(), &produced);
      const bool crc_ok =
          !with_crc || libdeflate_crc32(0, whole.data(), produced) == expected_crc.Value();
      Check(result == LIBDEFLATE_SUCCESS && produced == expected.size() && crc_ok, "libdeflate");
    };
    if (!deflate64) {
      decoders.push_back({"zlib", [&] { zlib_run(false); }});
      decoders.push_back({"zlib+crc", [&] { zlib_run(true); }});
      decoders.push_back({"libdeflate", [&] { libdeflate_run(false); }});
      decoders.push_back({"ld+crc", [&] { libdeflate_run(true); }});
    }
    for (int run = 0; run < runs; ++run)
      for (Decoder& decoder : decoders) decoder.times.push_back(Seconds(decoder.decode));
    libdeflate_free_decompressor(decompressor);

    std::vector<double> rates;
    for (const Decoder& decoder : decoders) rates.push_back(megabytes / Median(decoder.times));
    if (deflate64) {
      std::printf("%-24s %7.1f %10.1f %10s %10s %10s %10s %9s %9s\n", name.c_str(), megabytes,
                  rates[0], "-", "-", "-", "-", "-", "-");
    } else {
      std::printf("%-24s %7.1f %10.1f %10.1f %10.1f %10.1f %10.1f %9.2f %9.2f\n", name.c_str(),
                  megabytes, rates[0], rates[1], rates[2], rates[3], rates[4], rates[0] / rates[2],
                  rates[0] / rates[4]);
    }
    std::fflush(stdout);
  }
  return 0;
}
