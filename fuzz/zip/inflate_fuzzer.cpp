// The inflater against zlib, the oracle, on raw deflate data. What zlib
// inflates must inflate here to the same bytes, leaving the source right
// after the same last byte; what zlib refuses must fail here too, except a
// block whose code zlib refuses for being incomplete: this inflater takes
// such a code and fails only on a code that is not there.
//
//   byte 0     bits 0-1 choose the size of the source's reads (1, 7, 300 or
//              all), bit 2 also inflates the data in deflate64 mode (no
//              oracle there: it must just end cleanly)
//   rest       the deflate data
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/exception.h"
#include "base/memory_stream.h"
#include "tests/zip/zip_test_support.h"
#include "transfer/zip/arc_exceptions.h"
#include "transfer/zip/inflater.h"

namespace {

// Beyond this much output both sides stop: a run stays short. It still
// spans several slides of the history window.
constexpr std::size_t kMaxOutput = 256 << 10;
constexpr std::array<std::size_t, 4> kReadSizes = {1, 7, 300, 1 << 20};

struct Outcome {
  bool ok = false;
  std::string output;
  std::size_t consumed = 0;  // bytes of the source the decoder used
  const char* zlib_message = nullptr;
};

Outcome Ours(const std::uint8_t* data, std::size_t size, std::size_t step, bool deflate64) {
  zt::TrickleStream source(data, size, step);
  hv::MemoryStream output;
  hv::InflateOptions options;
  options.deflate64 = deflate64;
  options.max_output = kMaxOutput;
  Outcome outcome;
  try {
    hv::Inflate(source, output, options);
  } catch (const EArcInflateError&) {
    return outcome;
  }
  outcome.ok = true;
  outcome.output.assign(output.View());
  outcome.consumed = static_cast<std::size_t>(source.Position());
  return outcome;
}

Outcome Zlib(const std::uint8_t* data, std::size_t size) {
  Outcome outcome;
  static std::string out(kMaxOutput + 1, '\0');
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) std::abort();
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  outcome.ok = status == Z_STREAM_END && z.total_out <= kMaxOutput;
  outcome.zlib_message = z.msg;
  outcome.consumed = z.total_in;
  outcome.output.assign(out.data(), z.total_out);
  inflateEnd(&z);
  return outcome;
}

// zlib's refusals of a code as a whole, before any symbol is decoded with it.
bool RefusedAsIncompleteCode(const char* message) {
  return message != nullptr && (std::strcmp(message, "invalid code lengths set") == 0 ||
                                std::strcmp(message, "invalid literal/lengths set") == 0 ||
                                std::strcmp(message, "invalid distances set") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t step = kReadSizes[data[0] & 3];
  const bool also_deflate64 = (data[0] & 4) != 0;
  ++data;
  --size;
  const Outcome ours = Ours(data, size, step, false);
  const Outcome zlib = Zlib(data, size);
  if (zlib.ok) {
    if (!ours.ok || ours.output != zlib.output || ours.consumed != zlib.consumed) std::abort();
  } else if (ours.ok && !RefusedAsIncompleteCode(zlib.zlib_message)) {
    std::abort();
  }
  if (also_deflate64) Ours(data, size, step, true);
  return 0;
}
