#pragma once
// The local file header that starts each member's stored bytes.
#include <cstdint>

#include "base/stream.h"

struct TArcZipLocalFileHeader {
  static constexpr std::uint32_t kSignature = 0x04034b50;
  static constexpr std::size_t kFixedSize = 30;
  std::uint16_t general_purpose_bit_flag = 0;
  std::uint16_t compression_method = 0;
  std::uint16_t last_mod_file_time = 0;
  // Where the member's data starts: after the header's name and extra field.
  std::int64_t data_offset = 0;
};

// Reads the header at offset and leaves source at the member's data. Fewer
// than 30 bytes there: EReadError; a wrong signature: EArcZipInvalid.
TArcZipLocalFileHeader ReadZipLocalHeader(hv::Stream& source, std::int64_t offset);
