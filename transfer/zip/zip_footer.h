#pragma once
// Finding and reading the end of central directory record.
#include <cstdint>

#include "base/stream.h"
#include "transfer/zip/zip_archive.h"

// The position of the end record: first the last 22 bytes with no comment,
// then backward windows of growing size. -1 when there is none.
std::int64_t LocateZipFooter(hv::Stream& source);

// Reads the record at position. A wrong signature: EArcZipInvalid.
TArcZipDirectoryFileFooter ReadZipFooter(hv::Stream& source, std::int64_t position);

// Whether the record leads to a directory this reader can take: none of the
// zip64 markers (0xFFFF entries, 0xFFFFFFFF size or offset), and a directory
// that starts before the record, or at it for an archive without entries.
bool LeadsToItsDirectory(const TArcZipDirectoryFileFooter& footer, std::int64_t position);
