/*
 * Finds the end of central directory record, decodes it and judges whether it leads to a usable
 * directory. LocateZipFooter returns a position, ReadZipFooter decodes the record there, and
 * LeadsToItsDirectory checks that record against the same position. ReadZipFooter checks the
 * signature again, so a position with the wrong bytes throws EArcZipInvalid.
 */
#include "transfer/zip/zip_footer.h"

#include <array>
#include <vector>

#include "transfer/zip/arc_exceptions.h"
#include "transfer/zip/byte_order.h"

namespace {

constexpr std::int64_t kFooterSize = TArcZipDirectoryFileFooter::kFixedSize;
constexpr std::int64_t kFirstWindow = 512;
// Windows start at kFirstWindow bytes and double on each pass up to this cap.
constexpr std::int64_t kLargestWindow = 65536;

}  // namespace

std::int64_t LocateZipFooter(hv::Stream& source) {
  const std::int64_t size = source.Size();
  std::array<std::uint8_t, kFooterSize> tail{};
  // Fast path for the usual archive without a comment: the record fills the last 22 bytes and its
  // comment length at offset 20 is zero.
  if (size >= kFooterSize) {
    source.SetPosition(size - kFooterSize);
    if (source.Read(tail.data(), tail.size()) == tail.size() &&
        hv::GetLe32(tail.data()) == TArcZipDirectoryFileFooter::kSignature &&
        hv::GetLe16(tail.data() + 20) == 0)
      return size - kFooterSize;
  }
  std::vector<std::uint8_t> window;
  std::int64_t window_size = kFirstWindow;
  std::int64_t window_end = size;
  for (;;) {
    std::int64_t start = window_end - window_size;
    const bool last = start <= 0;
    if (last) start = 0;
    window.resize(static_cast<std::size_t>(window_end - start));
    source.SetPosition(start);
    std::size_t got = 0;
    while (got < window.size()) {
      const std::size_t n = source.Read(window.data() + got, window.size() - got);
      if (n == 0) break;
      got += n;
    }
    // A file or window too short to hold a record, such as a 10-byte file, has no end record.
    if (got < static_cast<std::size_t>(kFooterSize)) return -1;
    // Scans from the highest position that still has 22 bytes in the window down to 0, so the
    // record nearest the end wins; with 512 bytes read, the first position tried is 490.
    for (std::size_t i = got - kFooterSize + 1; i-- > 0;) {
      if (hv::GetLe32(window.data() + i) != TArcZipDirectoryFileFooter::kSignature) continue;
      const std::int64_t record = start + static_cast<std::int64_t>(i);
      // A hit counts only if its comment length fits in the bytes after the record: in a 1000-byte
      // file a record at 900 leaves 78 bytes, so lengths up to 78 are accepted.
      if (hv::GetLe16(window.data() + i + 20) <= size - (record + kFooterSize)) return record;
      break;  // lower hits in a rejected window are not tried again
    }
    if (last) return -1;
    // The next window reaches 21 bytes into this one, so a record that
    // starts just before this window's start lies whole in the next; the
    // positions it searches are all new.
    window_size = std::min(window_size * 2, kLargestWindow);
    window_end = start + kFooterSize - 1;
  }
}

TArcZipDirectoryFileFooter ReadZipFooter(hv::Stream& source, std::int64_t position) {
  std::array<std::uint8_t, kFooterSize> raw{};
  source.SetPosition(position);
  source.ReadBuffer(raw.data(), raw.size());
  if (hv::GetLe32(raw.data()) != TArcZipDirectoryFileFooter::kSignature) throw EArcZipInvalid();
  TArcZipDirectoryFileFooter footer;
  footer.disk_number = hv::GetLe16(raw.data() + 4);
  footer.start_disk_number = hv::GetLe16(raw.data() + 6);
  footer.entries_on_disk = hv::GetLe16(raw.data() + 8);
  footer.total_entries = hv::GetLe16(raw.data() + 10);
  footer.directory_size = hv::GetLe32(raw.data() + 12);
  footer.directory_offset = hv::GetLe32(raw.data() + 16);
  // The comment is kept as far as the file holds it.
  footer.zip_file_comment.resize(hv::GetLe16(raw.data() + 20));
  const std::size_t got =
      source.Read(footer.zip_file_comment.data(), footer.zip_file_comment.size());
  footer.zip_file_comment.resize(got);
  return footer;
}

bool LeadsToItsDirectory(const TArcZipDirectoryFileFooter& footer, std::int64_t position) {
  constexpr std::uint16_t kZip64Count = 0xFFFF;
  constexpr std::uint32_t kZip64Field = 0xFFFFFFFF;
  if (footer.entries_on_disk == kZip64Count || footer.total_entries == kZip64Count ||
      footer.directory_size == kZip64Field || footer.directory_offset == kZip64Field)
    return false;
  // An empty archive's directory has size zero and may start at the record itself; with entries it
  // must start strictly before it.
  if (footer.total_entries == 0) return footer.directory_offset <= position;
  return footer.directory_offset < position;
}
