/*
 * Decodes a member's local header for its flags, method, time and data start, leaving the stream
 * at the data.
 */
#include "transfer/zip/zip_local_header.h"

#include <array>

#include "transfer/zip/arc_exceptions.h"
#include "transfer/zip/byte_order.h"

TArcZipLocalFileHeader ReadZipLocalHeader(hv::Stream& source, std::int64_t offset) {
  source.SetPosition(offset);
  std::array<std::uint8_t, TArcZipLocalFileHeader::kFixedSize> raw{};
  source.ReadBuffer(raw.data(), raw.size());
  if (hv::GetLe32(raw.data()) != TArcZipLocalFileHeader::kSignature) throw EArcZipInvalid();
  TArcZipLocalFileHeader header;
  header.general_purpose_bit_flag = hv::GetLe16(raw.data() + 6);
  header.compression_method = hv::GetLe16(raw.data() + 8);
  header.last_mod_file_time = hv::GetLe16(raw.data() + 10);
  // Uses the local name and extra lengths at offsets 26 and 28: with offset 100, name 8 and extra
  // 4, the data starts at 142.
  header.data_offset = offset + static_cast<std::int64_t>(raw.size()) +
                       hv::GetLe16(raw.data() + 26) + hv::GetLe16(raw.data() + 28);
  source.SetPosition(header.data_offset);
  return header;
}
