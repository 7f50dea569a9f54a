/*
 * Serializes member recipes into ZIP bytes. Each member's local header and data are appended to
 * the file in order, while its central directory entry accumulates in a second string. The
 * directory and the end record are appended last. Every field is written exactly as the recipe
 * holds it, so tests can make the two headers disagree or give sizes and offsets that do not match
 * the data.
 */
#include "tests/zip/zip_builder.h"

namespace zt {
namespace {

// Writes the low 16 bits little-endian: Put16(out, 0x0403) appends 03 04, and Put32(out,
// 0x04034b50) appends 50 4B 03 04.
void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::string BuildZip(const std::vector<MemberRecipe>& members, const std::string& comment) {
  std::string file;
  std::string directory;
  for (const MemberRecipe& m : members) {
    // A negative local_offset means the real position of this header. Any other value is written
    // into the directory as is, even if no header is there.
    const auto offset =
        static_cast<std::uint32_t>(m.local_offset < 0 ? file.size() : m.local_offset);
    const auto compressed_size =
        static_cast<std::uint32_t>(m.compressed_size < 0 ? m.data.size() : m.compressed_size);
    Put32(file, 0x04034b50);
    Put16(file, m.version_needed);
    Put16(file, m.local_flags);
    Put16(file, m.local_method);
    Put16(file, m.dos_time);
    Put16(file, m.dos_date);
    Put32(file, m.crc);
    Put32(file, compressed_size);
    Put32(file, m.uncompressed_size);
    Put16(file, static_cast<std::uint32_t>(m.name.size()));
    // The extra field length is always 0, and no extra field is written.
    Put16(file, 0);
    file += m.name;
    file += m.data;

    Put32(directory, 0x02014b50);
    Put16(directory, m.version_made_by);
    Put16(directory, m.version_needed);
    Put16(directory, m.flags);
    Put16(directory, m.method);
    Put16(directory, m.dos_time);
    Put16(directory, m.dos_date);
    Put32(directory, m.crc);
    Put32(directory, compressed_size);
    Put32(directory, m.uncompressed_size);
    Put16(directory, static_cast<std::uint32_t>(m.name.size()));
    // These four zeros are the extra field length, the comment length, the starting disk and the
    // internal attributes.
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put32(directory, m.external_attributes);
    Put32(directory, offset);
    directory += m.name;
  }
  // Taken before the directory is appended, so it points at the first directory entry.
  const auto directory_offset = static_cast<std::uint32_t>(file.size());
  file += directory;
  Put32(file, 0x06054b50);
  Put16(file, 0);
  Put16(file, 0);
  // Both entry counts are members.size() truncated to 16 bits; the disk numbers above are both 0.
  Put16(file, static_cast<std::uint32_t>(members.size()));
  Put16(file, static_cast<std::uint32_t>(members.size()));
  Put32(file, static_cast<std::uint32_t>(directory.size()));
  Put32(file, directory_offset);
  Put16(file, static_cast<std::uint32_t>(comment.size()));
  file += comment;
  return file;
}

}  // namespace zt
