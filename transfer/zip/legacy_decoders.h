#pragma once
// The legacy ZIP methods: shrink (1), reduce (2 to 5) and implode (6), as
// PKWARE's application note describes them.
#include <cstdint>
#include <functional>

#include "base/stream.h"

namespace hv {

struct LegacyOptions {
  unsigned method = 0;
  std::uint16_t flags = 0;  // implode: bit 1 8 KiB dictionary, bit 2 three trees
  std::uint64_t input_budget = 0;
  std::uint64_t uncompressed_size = 0;
  std::function<void(std::uint8_t progress, bool& abort)> progress;
};

// Decodes from source's position into output and returns the CRC-32 of what
// it wrote. Input ending while budget remains: EArcReadError; data no decoder
// can follow: EArcReadError; abort: EArcUserAbort; a method other than 1 to 6:
// EArcZipInvalidMethod.
std::uint32_t DecodeLegacy(Stream& source, Stream& output, const LegacyOptions& options);

}  // namespace hv
