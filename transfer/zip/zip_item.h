#pragma once
// A member of a ZIP archive as its central directory entry describes it.
#include <cstdint>
#include <string>

#include "base/stream.h"

// The central directory entry, fields in file order (integers little-endian).
struct TArcZipDirectoryFileHeader {
  static constexpr std::uint32_t kSignature = 0x02014b50;
  static constexpr std::size_t kFixedSize = 46;
  std::uint16_t version_made_by = 0;
  std::uint16_t version_needed_to_extract = 0;
  std::uint16_t general_purpose_bit_flag = 0;
  std::uint16_t compression_method = 0;
  std::uint16_t last_mod_file_time = 0;
  std::uint16_t last_mod_file_date = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t uncompressed_size = 0;
  std::uint16_t disk_number_start = 0;
  std::uint16_t internal_file_attributes = 0;
  std::uint32_t external_file_attributes = 0;
  std::uint32_t relative_offset = 0;
  std::string file_name;  // as stored
  std::string extra_field;
  std::string file_comment;
};

class TArcZipItem {
 public:
  explicit TArcZipItem(TArcZipDirectoryFileHeader header);

  const TArcZipDirectoryFileHeader& Header() const noexcept { return header_; }
  // The name in the file functions' code page, separators as stored.
  const std::string& FileName() const noexcept { return file_name_; }
  // The same name with every slash turned into the system's folder separator.
  const std::string& DiskFileName() const noexcept { return disk_file_name_; }
  bool IsEncrypted() const noexcept { return (header_.general_purpose_bit_flag & 1) != 0; }
  // The DOS bits of the external attributes (read-only, hidden, system,
  // archive): the high word is the creating host's own (Unix modes), and the
  // other bits of the low word are no business of an archive.
  std::uint8_t DosAttributes() const noexcept {
    return static_cast<std::uint8_t>(header_.external_file_attributes &
                                     (0x01 | 0x02 | 0x04 | 0x20));
  }

 private:
  TArcZipDirectoryFileHeader header_;
  std::string file_name_;
  std::string disk_file_name_;
};

// Reads one central directory entry at source's position, which must not pass
// limit. A wrong signature or an entry running past limit: EArcZipInvalid.
TArcZipDirectoryFileHeader ReadDirectoryFileHeader(hv::Stream& source, std::int64_t limit);
