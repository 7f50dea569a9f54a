/*
 * Reads back the delivery's output with zlib: inflating zlib and gzip streams, walking 512-byte
 * tar headers and splitting a PNG into chunks with a CRC check each. Problems are reported as
 * gtest expectations and not as exceptions, so a damaged stream still returns what could be read.
 */
#include "tests/crashreport/delivery/pack_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace hv::testing {
namespace {

// Builds the 32-bit value from 4 bytes, most significant first; callers check that at + 4 is
// within bounds.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<unsigned char>(bytes[at + 3]);
}

// windowBits: 15 for zlib streams, 31 for a gzip member.
std::string InflateWith(const std::string& compressed, int window_bits) {
  // inflateInit2 is checked, but the function carries on either way.
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, window_bits), Z_OK);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  int result = Z_OK;
  // Inflates 64 KiB at a time while zlib returns Z_OK; Z_STREAM_END or any error ends the loop,
  // and what came out before that is kept.
  while (result == Z_OK) {
    char buffer[65536];
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  EXPECT_EQ(result, Z_STREAM_END) << "damaged stream";
  // Bytes left over after the stream ends mean trailing data, such as a second gzip member.
  EXPECT_EQ(stream.avail_in, 0u) << "bytes after the stream";
  inflateEnd(&stream);
  return out;
}

}  // namespace

std::string GunzipBytes(const std::string& gzip) {
  // Adding 16 to the 15-bit window tells zlib to expect a gzip header and trailer.
  return InflateWith(gzip, 15 + 16);
}

std::string Inflate(const std::string& zlib_stream) {
  return InflateWith(zlib_stream, 15);
}

std::vector<TarMember> TarMembers(const std::string& tar) {
  std::vector<TarMember> members;
  std::size_t at = 0;
  // Stops at a header whose first byte is zero, which is how the end-of-archive block begins, or
  // when fewer than 512 bytes remain.
  while (at + 512 <= tar.size() && tar[at] != '\0') {
    const std::string header = tar.substr(at, 512);
    // The size is read as octal from the 12-byte field at offset 124; stoull stops at the NUL or
    // blank that ends it.
    const std::size_t size = std::stoull(header.substr(124, 12), nullptr, 8);
    // The name ends at the first NUL within the 100-byte field, or takes all 100 bytes.
    const std::string name = header.substr(0, header.find('\0') < 100 ? header.find('\0') : 100);
    members.push_back({name, tar.substr(at + 512, size)});
    // Data is padded to whole 512-byte blocks: a 5-byte member moves the offset by 512 + 512.
    at += 512 + (size + 511) / 512 * 512;
  }
  return members;
}

std::vector<PngChunk> PngChunks(const std::string& png) {
  std::vector<PngChunk> chunks;
  // A file that does not start with the 8-byte PNG signature gives no chunks.
  if (png.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) return chunks;
  std::size_t at = 8;
  // Each chunk is 4 length bytes, 4 type bytes, the data and 4 CRC bytes, so it takes 12 + length
  // bytes.
  while (at + 12 <= png.size()) {
    const std::uint32_t length = BigEndian(png, at);
    // A chunk that claims more data than remains ends the walk, and the chunks read so far are
    // returned.
    if (at + 12 + length > png.size()) break;
    PngChunk chunk;
    chunk.Type = png.substr(at + 4, 4);
    chunk.Data = png.substr(at + 8, length);
    // The CRC covers the type and the data but not the length.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
    chunk.CrcMatches = crc == BigEndian(png, at + 8 + length);
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  return chunks;
}

}  // namespace hv::testing
