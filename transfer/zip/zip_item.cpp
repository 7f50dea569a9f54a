/*
 * Turns central directory entries into items. ReadDirectoryFileHeader decodes one entry at the
 * stream's position, never reading past a limit, and TArcZipItem derives the display name and the
 * on-disk name from it. ReadText serves the three variable-length fields that follow the fixed
 * part.
 */
#include "transfer/zip/zip_item.h"

#include <algorithm>
#include <array>

#include "platform/file_system.h"
#include "transfer/zip/arc_exceptions.h"
#include "transfer/zip/byte_order.h"

namespace {

constexpr std::uint8_t kHostMsDos = 0;

std::string ReadText(hv::Stream& source, std::size_t length) {
  std::string text(length, '\0');
  // A zero length reads nothing and gives an empty string.
  if (length > 0) source.ReadBuffer(text.data(), length);
  return text;
}

}  // namespace

TArcZipItem::TArcZipItem(TArcZipDirectoryFileHeader header) : header_(std::move(header)) {
  // The high byte of version_made_by names the creating host; only host 0 names are converted from
  // the OEM code page, so 0x0314 (host 3) keeps its bytes as stored.
  file_name_ = (header_.version_made_by >> 8) == kHostMsDos ? hv::FileNameFromOem(header_.file_name)
                                                            : header_.file_name;
  disk_file_name_ = file_name_;
  std::replace(disk_file_name_.begin(), disk_file_name_.end(), '/', hv::PathDelimiter());
}

TArcZipDirectoryFileHeader ReadDirectoryFileHeader(hv::Stream& source, std::int64_t limit) {
  std::array<std::uint8_t, TArcZipDirectoryFileHeader::kFixedSize> raw{};
  const std::int64_t start = source.Position();
  // The fixed 46 bytes are checked against limit before any read, so a bad position fails without
  // reading past limit.
  if (start + static_cast<std::int64_t>(raw.size()) > limit) throw EArcZipInvalid();
  source.ReadBuffer(raw.data(), raw.size());
  const std::uint8_t* p = raw.data();
  if (hv::GetLe32(p) != TArcZipDirectoryFileHeader::kSignature) throw EArcZipInvalid();
  TArcZipDirectoryFileHeader h;
  h.version_made_by = hv::GetLe16(p + 4);
  h.version_needed_to_extract = hv::GetLe16(p + 6);
  h.general_purpose_bit_flag = hv::GetLe16(p + 8);
  h.compression_method = hv::GetLe16(p + 10);
  h.last_mod_file_time = hv::GetLe16(p + 12);
  h.last_mod_file_date = hv::GetLe16(p + 14);
  h.crc32 = hv::GetLe32(p + 16);
  h.compressed_size = hv::GetLe32(p + 20);
  h.uncompressed_size = hv::GetLe32(p + 24);
  const std::size_t name_length = hv::GetLe16(p + 28);
  const std::size_t extra_length = hv::GetLe16(p + 30);
  const std::size_t comment_length = hv::GetLe16(p + 32);
  h.disk_number_start = hv::GetLe16(p + 34);
  h.internal_file_attributes = hv::GetLe16(p + 36);
  h.external_file_attributes = hv::GetLe32(p + 38);
  h.relative_offset = hv::GetLe32(p + 42);
  // The lengths are 16-bit each, so at most 192 KiB is read for one entry,
  // and never past the end record.
  if (start + static_cast<std::int64_t>(raw.size() + name_length + extra_length + comment_length) >
      limit)
    throw EArcZipInvalid();
  // The three fields follow in this order right after the fixed part, so the reads must stay in
  // this order.
  h.file_name = ReadText(source, name_length);
  h.extra_field = ReadText(source, extra_length);
  h.file_comment = ReadText(source, comment_length);
  return h;
}
