#pragma once
// The inflater: RFC 1951 deflate and PKWARE's deflate64, reading the source
// in 16,384-byte fetches and writing through a ring of history chunks.
#include <cstdint>
#include <functional>

#include "base/stream.h"

namespace hv {

struct InflateOptions {
  bool deflate64 = false;
  // Progress after each fetch is based on this; 0 reports no progress.
  std::uint64_t compressed_size = 0;
  // More output than this fails the member instead of filling the disk.
  std::uint64_t max_output = UINT64_MAX;
  // Receives the percentage of compressed bytes fetched; setting abort stops
  // the inflater early with what it produced so far.
  std::function<void(std::uint8_t progress, bool& abort)> progress;
  // Seek the source back to just after the last consumed byte at the end.
  bool leave_source_after_data = true;
};

struct InflateResult {
  std::uint32_t crc = 0;
  std::uint64_t written = 0;
  bool aborted = false;
};

// Inflates from source's position into output (appending). Corrupt or
// truncated data: EArcInflateError; stream failures pass through.
InflateResult Inflate(Stream& source, Stream& output, const InflateOptions& options);

}  // namespace hv
