#pragma once
// The screenshot's PNG file: signature, IHDR (8-bit palette colour), a PLTE
// of 256 entries, IDAT chunks of at most 262143 bytes holding one zlib
// stream at level 9 of the rows (each after filter type 0), IEND; every
// chunk with its CRC-32.
#include <string>

#include "crashreport/delivery/indexed_image.h"

namespace hv {

inline constexpr std::size_t kPngMaxIdatChunk = 262143;

std::string EncodePng(const IndexedImage& image);

}  // namespace hv
