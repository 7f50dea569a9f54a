/*
 * Serialises an IndexedImage as PNG bytes. EncodePng checks the size and writes the signature,
 * IHDR and a 256-entry PLTE. It then prefixes each row with filter byte 0, compresses all rows
 * with one zlib call and slices the stream into IDAT chunks before IEND. PutChunk frames every
 * chunk.
 */
#include "crashreport/delivery/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "base/crc32.h"

namespace hv {
namespace {

void PutBigEndian(std::string& out, std::uint32_t value) {
  // Most significant byte first: 300 becomes 00 00 01 2C.
  out += static_cast<char>(value >> 24);
  out += static_cast<char>(value >> 16);
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value);
}

// Length, type, data, and the CRC-32 of type and data.
void PutChunk(std::string& out, const char (&type)[5], std::string_view data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length field, so the type's offset is kept.
  const std::size_t type_at = out.size();
  out.append(type, 4);
  out.append(data);
  Crc32 crc;
  crc.Update(out.data() + type_at, 4 + data.size());
  PutBigEndian(out, crc.Value());
}

std::string ZlibStream(const std::string& raw) {
  // compressBound is the worst case, so one call always has room; size comes back as the real
  // length used to trim.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string compressed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("Cannot compress the picture.");
  }
  compressed.resize(size);
  return compressed;
}

}  // namespace

std::string EncodePng(const IndexedImage& image) {
  const auto width = static_cast<std::size_t>(image.Width);
  const auto height = static_cast<std::size_t>(image.Height);
  // Width times height must match the index count, or the row slices below would read past
  // Indices.
  if (image.Width <= 0 || image.Height <= 0 || image.Indices.size() != width * height) {
    throw std::invalid_argument("The picture has no pixels or not as many as its size says.");
  }
  std::string png("\x89PNG\r\n\x1A\n", 8);

  std::string header;
  PutBigEndian(header, static_cast<std::uint32_t>(width));
  PutBigEndian(header, static_cast<std::uint32_t>(height));
  header += '\x08';        // bit depth
  header += '\x03';        // colour type: palette
  header.append(3, '\0');  // deflate, adaptive filtering, no interlace
  PutChunk(png, "IHDR", header);

  std::string palette;
  for (const PaletteColour& colour : image.Palette) {
    palette += static_cast<char>(colour.Red);
    palette += static_cast<char>(colour.Green);
    palette += static_cast<char>(colour.Blue);
  }
  PutChunk(png, "PLTE", palette);

  std::string rows;
  // One filter byte plus width indices per row: 640 x 480 gives 480 * 641 = 307680 bytes before
  // compression.
  rows.reserve(height * (width + 1));
  for (std::size_t y = 0; y < height; ++y) {
    rows += '\0';  // filter type 0
    rows.append(reinterpret_cast<const char*>(image.Indices.data() + y * width), width);
  }
  const std::string stream = ZlibStream(rows);
  // A 600000-byte stream becomes chunks of 262143, 262143 and 75714 bytes.
  for (std::size_t at = 0; at < stream.size(); at += kPngMaxIdatChunk) {
    PutChunk(png, "IDAT", std::string_view(stream).substr(at, kPngMaxIdatChunk));
  }
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace hv
