/*
 * Builds the .tgz pack in one pass: for each member a 512-byte tar header, the file's bytes and
 * zero padding to a block boundary go through GzipMemberWriter, which deflates them raw and adds
 * gzip framing of its own (a header with the stored name, then CRC-32 and length). On any failure
 * the partly written target is deleted.
 */
#include "crashreport/delivery/tar_gzip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/file_operations.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"

namespace hv {
namespace {

// Offsets and widths of the header fields used.
constexpr std::size_t kNameWidth = 100;
constexpr std::size_t kModeAt = 100, kOwnerAt = 108, kGroupAt = 116;  // 8 bytes each
constexpr std::size_t kSizeAt = 124, kTimeAt = 136;                   // 12 bytes each
constexpr std::size_t kChecksumAt = 148, kChecksumWidth = 8;
constexpr std::size_t kTypeAt = 156;
constexpr std::size_t kMagicAt = 257, kMagicWidth = 8;  // magic and version

// Right-aligned octal with leading blanks and a trailing blank.
void PutOctal(std::string& header, std::size_t at, std::size_t width, std::uint64_t value) {
  char digits[24];
  const int length =
      std::snprintf(digits, sizeof digits, "%llo", static_cast<unsigned long long>(value));
  // Keeps the lowest width-1 digits when the number is longer; value 0 in an 8-byte field gives
  // six blanks, "0", then a blank.
  const std::size_t used = std::min<std::size_t>(static_cast<std::size_t>(length), width - 1);
  std::fill_n(header.begin() + static_cast<std::ptrdiff_t>(at), width - 1, ' ');
  header.replace(at + width - 1 - used, used, digits + (static_cast<std::size_t>(length) - used),
                 used);
  header[at + width - 1] = ' ';
}

// A number field: octal when its digits fit before the trailing blank;
// otherwise GNU tar's binary form, which every reader of the "ustar  "
// magic knows: 0x80, then the value big-endian in the other bytes. Cutting
// the octal digits would give a member of 8 GiB or more a wrong size, and
// every member after it would be read from the wrong place.
void PutNumber(std::string& header, std::size_t at, std::size_t width, std::uint64_t value) {
  // Width 12 gives 33 bits, so sizes below 8 GiB stay octal; from 8 GiB the first byte is 0x80 and
  // the other 11 bytes hold the value, lowest byte last. The 64-bit check keeps the shift defined
  // for wide fields.
  const unsigned octal_bits = 3 * static_cast<unsigned>(width - 1);
  if (octal_bits >= 64 || value >> octal_bits == 0) return PutOctal(header, at, width, value);
  header[at] = static_cast<char>(0x80);
  for (std::size_t i = width - 1; i > 0; --i, value >>= 8)
    header[at + i] = static_cast<char>(value & 0xFF);
}

constexpr std::size_t kCopyPiece = 64 * 1024;

}  // namespace

std::string TarHeader(std::string_view name, std::uint64_t size, std::int64_t modified) {
  std::string header(kTarBlockSize, '\0');
  // A name of 100 bytes or more fills the field with no terminating zero.
  header.replace(0, std::min(name.size(), kNameWidth), name.substr(0, kNameWidth));
  PutOctal(header, kModeAt, 8, 0);
  PutOctal(header, kOwnerAt, 8, 0);
  PutOctal(header, kGroupAt, 8, 0);
  PutNumber(header, kSizeAt, 12, size);
  // A negative time is written as 0.
  PutNumber(header, kTimeAt, 12, static_cast<std::uint64_t>(std::max<std::int64_t>(modified, 0)));
  header[kTypeAt] = '0';
  header.replace(kMagicAt, kMagicWidth, "ustar   ");
  // The checksum is summed with its own field as blanks; at most 512 × 255 = 130560, it always
  // fits six octal digits.
  header.replace(kChecksumAt, kChecksumWidth, kChecksumWidth, ' ');
  unsigned sum = 0;
  for (const char c : header) sum += static_cast<unsigned char>(c);
  char checksum[16];
  std::snprintf(checksum, sizeof checksum, "%06o", sum & 0777777u);
  header.replace(kChecksumAt, 6, checksum, 6);
  header[kChecksumAt + 6] = ' ';
  header[kChecksumAt + 7] = '\0';
  return header;
}

struct GzipMemberWriter::Deflater {
  z_stream stream{};
  bool open = false;
  // deflateEnd runs only after deflateInit2 succeeded; if the constructor throws before that, open
  // is still false.
  ~Deflater() {
    if (open) deflateEnd(&stream);
  }
};

GzipMemberWriter::GzipMemberWriter(Stream& target, std::string_view stored_name)
    : target_(target), deflater_(std::make_unique<Deflater>()) {
  // Raw deflate (negative window bits): the gzip framing is written here.
  if (deflateInit2(&deflater_->stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    throw ECrashPackError("Cannot start the deflate compression.");
  }
  deflater_->open = true;
  // The ten-byte gzip header is followed by the stored name and a zero byte ending it.
  const unsigned char header[10] = {0x1F, 0x8B, 8, 8, 0, 0, 0, 0, 0, 0};
  target_.WriteBuffer(header, sizeof header);
  target_.WriteBuffer(stored_name.data(), stored_name.size());
  target_.WriteBuffer("", 1);
}

GzipMemberWriter::~GzipMemberWriter() = default;

void GzipMemberWriter::Deflate(int flush) {
  unsigned char out[16 * 1024];
  z_stream& stream = deflater_->stream;
  int result = Z_OK;
  // Repeats while a pass fills the whole output buffer, since deflate may hold more output; under
  // Z_FINISH it also repeats until the stream has ended.
  do {
    stream.next_out = out;
    stream.avail_out = sizeof out;
    result = deflate(&stream, flush);
    if (result == Z_STREAM_ERROR) throw ECrashPackError("The deflate compression failed.");
    target_.WriteBuffer(out, sizeof out - stream.avail_out);
  } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
}

void GzipMemberWriter::Write(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  // zlib counts in unsigned int: large pieces go in parts.
  while (count > 0) {
    // Pieces of at most 2^30 bytes fit avail_in; each pass consumes its whole piece, so the CRC
    // and length count exactly the bytes given to deflate.
    const std::size_t piece = std::min<std::size_t>(count, 1u << 30);
    deflater_->stream.next_in = const_cast<unsigned char*>(bytes);
    deflater_->stream.avail_in = static_cast<unsigned>(piece);
    Deflate(Z_NO_FLUSH);
    crc_.Update(bytes, piece);
    bytes += piece;
    count -= piece;
    length_ += piece;
  }
}

void GzipMemberWriter::Finish() {
  deflater_->stream.avail_in = 0;
  Deflate(Z_FINISH);
  const std::uint32_t crc = crc_.Value();
  // gzip stores the length modulo 2^32, low byte first like the CRC.
  const auto length = static_cast<std::uint32_t>(length_);
  const unsigned char trailer[8] = {
      static_cast<unsigned char>(crc),          static_cast<unsigned char>(crc >> 8),
      static_cast<unsigned char>(crc >> 16),    static_cast<unsigned char>(crc >> 24),
      static_cast<unsigned char>(length),       static_cast<unsigned char>(length >> 8),
      static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
  target_.WriteBuffer(trailer, sizeof trailer);
}

void TTGZWriter::WritePack(const std::string& target, const std::string& stored_name,
                           const std::vector<PackMember>& members) {
  try {
    FileStream output(target, FileStream::Mode::kCreate);
    GzipMemberWriter gzip(output, stored_name);
    std::vector<unsigned char> buffer(kCopyPiece);
    for (const PackMember& member : members) {
      // Opened without denying others access, so a file still open elsewhere can be packed.
      FileStream input(member.Path, FileStream::Mode::kOpenRead, FileStream::Share::kDenyNone);
      // The size is read once and the header promises it, so a file that shrinks meanwhile fails
      // as ended early and one that grows is cut to this size.
      const auto size = static_cast<std::uint64_t>(input.Size());
      const std::string header =
          TarHeader(member.SentName, size, FileModifiedUnixTime(member.Path).value_or(0));
      gzip.Write(header.data(), header.size());
      std::uint64_t copied = 0;
      while (copied < size) {
        const std::size_t read = input.Read(
            buffer.data(),
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - copied)));
        if (read == 0) throw ECrashPackError("The file \"" + member.Path + "\" ended early.");
        gzip.Write(buffer.data(), read);
        copied += read;
      }
      // A size of 1000 needs 24 bytes to reach 1024; a size of 1024 needs none. The padding stays
      // below 512, within the reused buffer.
      const std::size_t padding = (kTarBlockSize - size % kTarBlockSize) % kTarBlockSize;
      std::fill_n(buffer.begin(), padding, 0);
      gzip.Write(buffer.data(), padding);
    }
    // A zero block after the last member ends the archive.
    std::fill_n(buffer.begin(), kTarBlockSize, 0);
    gzip.Write(buffer.data(), kTarBlockSize);
    gzip.Finish();
  } catch (const ECrashPackError&) {
    // When a handler runs, the try block's streams are already closed, so the partial file can be
    // removed; a failed removal is ignored.
    static_cast<void>(RemoveFile(target));
    throw;
  } catch (const std::exception& error) {
    static_cast<void>(RemoveFile(target));
    // Any other standard exception is rethrown as ECrashPackError with its text.
    throw ECrashPackError(error.what());
  }
}

}  // namespace hv
