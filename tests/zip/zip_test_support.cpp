/*
 * Shared helpers for the ZIP tests. They build fixture paths from build-time folder macros, read
 * and write whole files as bytes, and compute CRCs. They also produce raw deflate data through
 * zlib, make stored or deflated member recipes whose CRC and size match the content, and open
 * in-memory archives and decode one member. TrickleStream, BitWriter and ZipEncrypt let decoders
 * be fed data in small pieces, hand-written bit streams, or traditionally encrypted bytes.
 */
#include "tests/zip/zip_test_support.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/crc32.h"
#include "base/memory_stream.h"
#include "transfer/zip/decode_member.h"

namespace zt {

std::string MadePath(const std::string& name) {
  return std::string(HV_ZIP_MADE) + "/" + name;
}

std::string ExpectedPath(const std::string& archive, const std::string& member) {
  return std::string(HV_ZIP_MADE) + "/expected/" + archive + "/" + member;
}

std::string FixturePath(const std::string& name) {
  return std::string(HV_ZIP_FIXTURES) + "/" + name;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // Copies the whole file into memory; a file that cannot be opened gives no bytes.
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  // Truncates any existing file, so shorter content never leaves old bytes behind.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t Crc(const std::string& bytes) {
  hv::Crc32 crc;
  crc.Update(bytes.data(), bytes.size());
  return crc.Value();
}

std::string ZlibDeflate(const std::string& data, int level, int strategy) {
  z_stream z{};
  // A window-bits value of -15 asks zlib for raw deflate without the zlib header and trailer,
  // which is the form ZIP members store.
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
  // deflateBound plus a small margin is enough output space for a single Z_FINISH call to complete
  // the stream. The buffer is then cut to total_out.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

MemberRecipe StoredMember(const std::string& name, const std::string& content) {
  MemberRecipe m;
  m.name = name;
  // A stored member gets version 10 needed and identical plain bytes; method stays 0 in both
  // headers.
  m.version_needed = 10;
  m.crc = Crc(content);
  m.uncompressed_size = static_cast<std::uint32_t>(content.size());
  m.data = content;
  return m;
}

MemberRecipe DeflatedMember(const std::string& name, const std::string& content) {
  MemberRecipe m = StoredMember(name, content);
  m.version_needed = 20;
  m.method = m.local_method = 8;
  // The CRC and uncompressed size taken from StoredMember still describe the plain content; only
  // data is replaced by its compressed form.
  m.data = ZlibDeflate(content);
  return m;
}

std::unique_ptr<TArcZipArchive> ArchiveFromBytes(const std::string& bytes) {
  auto stream = std::make_unique<hv::MemoryStream>();
  stream->WriteBuffer(bytes.data(), bytes.size());
  stream->SetPosition(0);
  // The stream's ownership moves into the archive. Load then reads the directory, so items are
  // available as soon as this returns.
  auto archive = std::make_unique<TArcZipArchive>(std::move(stream), "memory.zip");
  archive->Load();
  return archive;
}

std::string DecodeToString(TArcZipArchive& archive, TArcZipItem& item) {
  hv::MemoryStream output;
  DecodeMember(archive, item, &output);
  return std::string(output.View());
}

TrickleStream::TrickleStream(const void* data, std::size_t size, std::size_t step) : step_(step) {
  inner_.WriteBuffer(data, size);
  inner_.SetPosition(0);
}

std::size_t TrickleStream::Read(void* buffer, std::size_t count) {
  // Clamps each read to step bytes: with step 7, a request for 100 bytes returns at most 7,
  // forcing decoders through their refill paths.
  return inner_.Read(buffer, std::min(count, step_));
}

std::int64_t TrickleStream::Seek(std::int64_t offset, Origin origin) {
  return inner_.Seek(offset, origin);
}

std::int64_t TrickleStream::Size() const {
  return inner_.Size();
}

BitWriter& BitWriter::Bits(std::uint32_t value, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    // A new zero byte starts whenever the previous one is full (used_ back at 0).
    if (used_ == 0) bytes_ += '\0';
    // Bits fill each byte from bit 0 upward: Bits(0b101, 3) on an empty writer gives the byte 0x05
    // and leaves used_ at 3.
    if ((value >> i) & 1) bytes_.back() = static_cast<char>(bytes_.back() | (1 << used_));
    used_ = (used_ + 1) & 7;
  }
  return *this;
}

BitWriter& BitWriter::Code(std::uint32_t code, unsigned length) {
  // Feeds the code most-significant bit first: Code(0b110, 3) writes 1, 1, 0 in that order.
  for (unsigned i = length; i-- > 0;) Bits((code >> i) & 1, 1);
  return *this;
}

std::string BitWriter::Bytes() const {
  return bytes_;
}

std::string ZipEncrypt(const std::string& password, std::uint8_t check_byte,
                       const std::string& data) {
  // The method's fixed starting keys. The password's bytes are mixed in first, and then every
  // plain byte is mixed in after it is encrypted.
  std::uint32_t keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
  auto update = [&keys](std::uint8_t plain) {
    keys[0] = hv::Crc32Step(keys[0], plain);
    keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
    keys[2] = hv::Crc32Step(keys[2], static_cast<std::uint8_t>(keys[1] >> 24));
  };
  for (const char c : password) update(static_cast<std::uint8_t>(c));
  // The 12-byte encryption header is 11 filler bytes and then check_byte, encrypted together with
  // data as one stream.
  std::string plain(11, '\x5A');
  plain += static_cast<char>(check_byte);
  plain += data;
  std::string out;
  for (const char c : plain) {
    const std::uint32_t temp = (keys[2] | 2) & 0xFFFF;
    // Each byte's mask depends only on the current keys[2], so the update that follows with the
    // plain byte changes the mask for the next byte.
    const auto mask = static_cast<std::uint8_t>((temp * (temp ^ 1)) >> 8);
    out += static_cast<char>(static_cast<std::uint8_t>(c) ^ mask);
    update(static_cast<std::uint8_t>(c));
  }
  return out;
}

}  // namespace zt
