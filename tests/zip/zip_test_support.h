#pragma once
// Helpers of the ZIP tests: where the fixtures are, archives built in memory
// field by field and deflate bit streams written by hand.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "tests/support/scratch_folder.h"
#include "tests/zip/zip_builder.h"
#include "transfer/zip/zip_archive.h"

namespace zt {

// Archives made by zip/7-Zip at build time, and unzip's extraction of them.
std::string MadePath(const std::string& name);
std::string ExpectedPath(const std::string& archive, const std::string& member);
// Real archives from other projects' suites (fixtures/zip).
std::string FixturePath(const std::string& name);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::uint32_t Crc(const std::string& bytes);
// Raw deflate (no zlib header) by zlib.
std::string ZlibDeflate(const std::string& data, int level = 6, int strategy = 0);

// A member holding content stored or deflated, with matching headers.
MemberRecipe StoredMember(const std::string& name, const std::string& content);
MemberRecipe DeflatedMember(const std::string& name, const std::string& content);

// Opens an in-memory archive and reads its directory.
std::unique_ptr<TArcZipArchive> ArchiveFromBytes(const std::string& bytes);
// Decodes one member into memory.
std::string DecodeToString(TArcZipArchive& archive, TArcZipItem& item);

// A copy of some bytes that hands out at most step bytes per read, so every
// refill path of a decoder runs.
class TrickleStream final : public hv::ReadOnlyStream {
 public:
  TrickleStream(const void* data, std::size_t size, std::size_t step);
  std::size_t Read(void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, Origin origin) override;
  std::int64_t Size() const override;

 private:
  hv::MemoryStream inner_;
  std::size_t step_;
};

// Writes bit fields LSB-first as deflate packs them; Huffman codes go in
// most-significant bit first.
class BitWriter {
 public:
  BitWriter& Bits(std::uint32_t value, unsigned count);
  BitWriter& Code(std::uint32_t code, unsigned length);
  std::string Bytes() const;

 private:
  std::string bytes_;
  unsigned used_ = 0;  // bits used in the last byte
};

// Encrypts as the traditional PKWARE method does: 12 header bytes whose last
// is check_byte, then data.
std::string ZipEncrypt(const std::string& password, std::uint8_t check_byte,
                       const std::string& data);

}  // namespace zt
