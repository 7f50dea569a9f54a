/*
 * Extracts one member into an output stream. It checks the version needed and reads the local
 * header. It then fences the member's compressed bytes in a bounded window, and when the member is
 * encrypted it checks the password and adds a decrypting layer. One of three decoders is chosen by
 * method, and each reports progress through the archive's item hook. The CRC that the decoder
 * returns is compared with the central directory's; a mismatch goes to the failure hook when one
 * is set, and otherwise throws.
 */
#include "transfer/zip/decode_member.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "base/crc32.h"
#include "transfer/zip/arc_exceptions.h"
#include "transfer/zip/arc_percent.h"
#include "transfer/zip/bounded_read_stream.h"
#include "transfer/zip/inflater.h"
#include "transfer/zip/legacy_decoders.h"
#include "transfer/zip/zip_crypto.h"
#include "transfer/zip/zip_local_header.h"

namespace {

// The low byte of the version needed holds major*10+minor, so 21 is version 2.1; any higher member
// is refused.
constexpr unsigned kHighestVersion = 21;
constexpr std::size_t kStoredBlock = 1024;
constexpr std::uint16_t kFlagEncrypted = 1;
constexpr std::uint16_t kFlagDataDescriptor = 8;

enum class Decoder { kStored, kInflate, kLegacy };

// With no hook, the password stays unchanged, so the next check repeats the same password until
// the retries run out.
void AskPassword(TArcZipArchive& archive) {
  if (!archive.hooks.need_password) return;
  std::string password = archive.Password();
  archive.hooks.need_password(password);
  archive.SetPassword(password);
}

// Checks the password against the encryption header and returns the keys,
// ready for the member's data. The retry counts differ by method: a stored
// member gets PasswordRetries checks after the first, the others
// PasswordRetries checks in all.
std::unique_ptr<hv::ZipKeys> CheckPassword(TArcZipArchive& archive, hv::Stream& source,
                                           Decoder decoder, std::uint8_t check_byte) {
  // Legacy methods never prompt up front, and an empty answer does not abort them.
  const bool prompts = decoder != Decoder::kLegacy;
  unsigned failed = 0;
  if (prompts && archive.Password().empty()) {
    AskPassword(archive);
    failed = 1;  // the prompt counts as one of the retries
    if (archive.Password().empty()) throw EArcZipInvalidPassword();
  }
  // With 3 retries and a preset password, a stored member gets 4 checks and the others get 3. A
  // prompt for an empty password uses up one of those.
  const unsigned allowed = archive.PasswordRetries() + (decoder == Decoder::kStored ? 1u : 0u);
  const std::int64_t header_position = source.Position();
  for (;;) {
    auto keys = std::make_unique<hv::ZipKeys>(archive.Password());
    if (hv::ZipCryptHeaderMatches(*keys, source, check_byte)) return keys;
    if (++failed >= allowed) throw EArcZipInvalidPassword();
    // Rewinds so that each attempt reads the same encryption header.
    source.SetPosition(header_position);
    AskPassword(archive);
    if (prompts && archive.Password().empty()) throw EArcUserAbort();
  }
}

std::uint32_t CopyStored(hv::Stream& source, hv::Stream& output, std::uint32_t size,
                         const std::function<void(std::uint8_t, bool&)>& progress) {
  std::array<std::uint8_t, kStoredBlock> block{};
  hv::Crc32 crc;
  std::uint64_t copied = 0;
  std::uint8_t last = 0;
  bool abort = false;
  // A source that ends early breaks the loop, so the CRC covers fewer bytes and fails the final
  // check.
  while (copied < size && !abort) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kStoredBlock, size - copied));
    const std::size_t got = source.Read(block.data(), want);
    if (got == 0) break;
    crc.Update(block.data(), got);
    output.WriteBuffer(block.data(), got);
    copied += got;
    const std::uint8_t percent = hv::ArcRoundedPercent(copied, size);
    // Reports only when the rounded percentage changes: for 3000 bytes in blocks of 1024 the
    // reports are 34, 68 and 100.
    if (percent != last) {
      last = percent;
      progress(percent, abort);
    }
  }
  // An empty member, or one cut short, still gets a final 100; an abort set during that last call
  // is ignored.
  if (last < 100 || size == 0) {
    bool ignored = false;
    progress(100, ignored);
  }
  if (abort) throw EArcUserAbort();
  return crc.Value();
}

}  // namespace

// A null output throws before anything is read.
void DecodeMember(TArcZipArchive& archive, TArcZipItem& item, hv::Stream* output) {
  if (output == nullptr) throw EArcBadStream();
  const TArcZipDirectoryFileHeader& central = item.Header();
  if ((central.version_needed_to_extract & 0xFF) > kHighestVersion) throw EArcZipVersion();

  const TArcZipLocalFileHeader local =
      ReadZipLocalHeader(archive.Stream(), central.relative_offset);
  // With bit 3 set, the CRC was not known when the local header was written, so the check byte is
  // the high byte of the local file time; otherwise it is the CRC's high byte.
  const std::uint32_t check_value = (local.general_purpose_bit_flag & kFlagDataDescriptor) != 0
                                        ? static_cast<std::uint32_t>(local.last_mod_file_time) << 16
                                        : central.crc32;
  const auto check_byte = static_cast<std::uint8_t>(check_value >> 24);
  // The decoders see the member's declared data and nothing after it: data
  // that runs on past its size reads as data that ends early.
  hv::BoundedReadStream member_data(archive.Stream(), central.compressed_size);

  // 0 is stored, 8 and 9 are inflated, 1 to 6 go to the legacy decoder, and any other method
  // throws.
  const unsigned method = local.compression_method & 0xFF;
  Decoder decoder = Decoder::kLegacy;
  if (method == 0)
    decoder = Decoder::kStored;
  else if (method == 8 || method == 9)
    decoder = Decoder::kInflate;
  else if (method < 1 || method > 6)
    throw EArcZipInvalidMethod();

  auto progress = [&archive, &item](std::uint8_t percent, bool& abort) {
    if (archive.hooks.item_progress) archive.hooks.item_progress(item, percent, abort);
  };

  std::unique_ptr<hv::ZipKeys> keys;
  std::unique_ptr<hv::ZipDecryptStream> decrypting;
  hv::Stream* source = &member_data;
  if ((central.general_purpose_bit_flag & kFlagEncrypted) != 0) {
    keys = CheckPassword(archive, member_data, decoder, check_byte);
    decrypting = std::make_unique<hv::ZipDecryptStream>(member_data, *keys);
    source = decrypting.get();
  }

  std::uint32_t crc = 0;
  switch (decoder) {
    case Decoder::kStored:
      crc = CopyStored(*source, *output, central.uncompressed_size, progress);
      break;
    case Decoder::kInflate: {
      hv::InflateOptions options;
      options.deflate64 = (central.compression_method & 0xFF) == 9;
      options.compressed_size = central.compressed_size;
      // The uncompressed size caps the output that the inflater may write.
      options.max_output = central.uncompressed_size;
      options.progress = progress;
      crc = hv::Inflate(*source, *output, options).crc;
      break;
    }
    case Decoder::kLegacy: {
      hv::LegacyOptions options;
      options.method = method;
      options.flags = central.general_purpose_bit_flag;
      options.input_budget = central.compressed_size;
      // An encrypted member's budget excludes the encryption header, and stops at zero when the
      // size is smaller.
      if (keys)
        options.input_budget -=
            std::min<std::uint64_t>(options.input_budget, hv::kZipCryptHeaderSize);
      options.uncompressed_size = central.uncompressed_size;
      options.progress = progress;
      crc = hv::DecodeLegacy(*source, *output, options);
      break;
    }
  }

  if (crc == central.crc32) return;
  if (!archive.hooks.process_item_failure) throw EArcZipBadCRC();
  // With a failure hook, a CRC mismatch is only reported and the call returns normally; the output
  // has already been written.
  archive.hooks.process_item_failure(item, ptExtract, ecArchive, EArcZipBadCRC::kCode);
}
