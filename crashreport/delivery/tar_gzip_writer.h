#pragma once
// TTGZWriter: the attachment pack "CompressFiles.tgz", a tar archive of the
// attachments compressed as one gzip member. The tar is streamed through
// deflate as it is made, so a pack of large files needs no memory of their
// size; the bytes are those of the archive built whole and compressed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/crc32.h"
#include "base/exception.h"
#include "base/stream.h"

// The pack could not be written (a file unreadable, the target not
// writable, deflate failing).
HV_DECLARE_EXCEPTION(ECrashPackError, hv::Exception);

namespace hv {

inline constexpr std::size_t kTarBlockSize = 512;

// The 512-byte tar header of one file: the name cut to 100 bytes, mode,
// owner and group 0, the size and the modification time (seconds since
// 1970) in octal (in GNU tar's binary form from 8 GiB, or from the year
// 2242), type "0", the magic "ustar" and blanks, and the checksum.
std::string TarHeader(std::string_view name, std::uint64_t size, std::int64_t modified);

// Writes one gzip member (file name present, modification time 0, system
// 0) of the bytes given to it, deflated, to a stream.
class GzipMemberWriter {
 public:
  GzipMemberWriter(Stream& target, std::string_view stored_name);
  GzipMemberWriter(const GzipMemberWriter&) = delete;
  GzipMemberWriter& operator=(const GzipMemberWriter&) = delete;
  ~GzipMemberWriter();

  void Write(const void* data, std::size_t count);
  // Flushes the deflate stream and writes the CRC-32 and the length.
  void Finish();

 private:
  struct Deflater;
  void Deflate(int flush);

  Stream& target_;
  std::unique_ptr<Deflater> deflater_;
  Crc32 crc_;
  std::uint64_t length_ = 0;
};

struct PackMember {
  std::string Path;      // the file to pack
  std::string SentName;  // its name inside the pack
};

class TTGZWriter {
 public:
  // Packs the members into the file `target`; the gzip member is named
  // `stored_name` (the pack's name with ".tar"). ECrashPackError on failure;
  // a partly written target is removed.
  static void WritePack(const std::string& target, const std::string& stored_name,
                        const std::vector<PackMember>& members);
};

}  // namespace hv
