#pragma once
// Helpers of the ZIP tests: where the fixtures are, archives built in memory
// field by field and deflate bit streams written by hand.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
