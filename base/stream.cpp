/*
 * Builds exact-count reads and writes and a blockwise copy on top of each stream's own Read,
 * Write, Seek and Size, and makes the read-only stream reject any write or resize with
 * EWriteError.
 */
#include "base/stream.h"

#include <algorithm>
#include <vector>

#include "base/stream_errors.h"

namespace hv {

void Stream::ReadBuffer(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    const std::size_t got = Read(out, count);
    // Short reads are looped over; only a Read that returns 0 before count bytes arrive fails.
    if (got == 0) throw EReadError("Stream read error");
    out += got;
    count -= got;
  }
}

void Stream::WriteBuffer(const void* buffer, std::size_t count) {
  if (Write(buffer, count) != count) throw EWriteError("Stream write error");
}

std::int64_t Stream::CopyFrom(Stream& source, std::int64_t count) {
  // A count of 0 rewinds source and copies all of it, e.g. a 100-byte source copies 100 bytes.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr std::int64_t kBlockSize = 64 * 1024;
  // The block is never larger than needed: 10 bytes to copy uses a 10-byte block, 1 MiB uses 64
  // KiB.
  std::vector<unsigned char> block(static_cast<std::size_t>(std::min(count, kBlockSize)));
  std::int64_t left = count;
  while (left > 0) {
    const auto n = static_cast<std::size_t>(std::min(left, kBlockSize));
    source.ReadBuffer(block.data(), n);
    WriteBuffer(block.data(), n);
    left -= static_cast<std::int64_t>(n);
  }
  return count;
}

std::size_t ReadOnlyStream::Write(const void*, std::size_t) {
  throw EWriteError("Stream write error");
}

void ReadOnlyStream::SetSize(std::int64_t) {
  throw EWriteError("Stream write error");
}

}  // namespace hv
