/*
 * Refuses an archive whose members share bytes. Each member's span runs from its local header to
 * the end of its declared compressed data. The spans are sorted by start, and any span that begins
 * before the previous one ends throws.
 */
#include "transfer/zip/member_overlap.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "transfer/zip/arc_exceptions.h"
#include "transfer/zip/zip_local_header.h"

void RefuseOverlappingMembers(hv::Stream& source, TArcArchiveList& items) {
  const std::int64_t size = source.Size();
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;  // [start, end)
  ranges.reserve(items.Count());
  for (std::size_t i = 0; i < items.Count(); ++i) {
    const TArcZipDirectoryFileHeader& central = items[i].Header();
    const std::int64_t start = central.relative_offset;
    if (start + static_cast<std::int64_t>(TArcZipLocalFileHeader::kFixedSize) > size) continue;
    std::int64_t data_offset = 0;
    try {
      data_offset = ReadZipLocalHeader(source, start).data_offset;
    } catch (const EArcZipInvalid&) {
      continue;  // no local header there: the member fails when extracted
    }
    ranges.emplace_back(start, data_offset + central.compressed_size);
  }
  std::sort(ranges.begin(), ranges.end());
  // Two directory entries that both name offset 100 both start at 100, which is before the first
  // one's end, so the archive is refused.
  for (std::size_t i = 1; i < ranges.size(); ++i)
    if (ranges[i].first < ranges[i - 1].second) throw EArcZipInvalid();
}
