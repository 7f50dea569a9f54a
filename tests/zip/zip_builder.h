#pragma once
// Archives built in memory field by field, for tests and fuzzers that need a
// header exactly so.
#include <cstdint>
#include <string>
#include <vector>

namespace zt {

// One member of an archive built in memory. data is the member's stored
// bytes as they go into the file (already compressed or encrypted).
struct MemberRecipe {
  std::string name = "member.txt";
  std::uint16_t version_made_by = 20;
  std::uint16_t version_needed = 20;
  std::uint16_t flags = 0;
  std::uint16_t local_flags = 0;
  std::uint16_t method = 0;
  std::uint16_t local_method = 0;
  std::uint16_t dos_time = 0x6C00;
  std::uint16_t dos_date = 0x5A21;
  std::uint32_t crc = 0;
  std::uint32_t uncompressed_size = 0;
  std::uint32_t external_attributes = 0;
  std::string data;
  std::int64_t compressed_size = -1;  // in both headers; -1: the size of data
  std::int64_t local_offset = -1;     // in the directory; -1: where the header is
};
std::string BuildZip(const std::vector<MemberRecipe>& members, const std::string& comment = "");

}  // namespace zt
