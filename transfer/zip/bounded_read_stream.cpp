/*
 * Clips reads to the window and converts positions between window and source by adding or
 * subtracting the window's start.
 */
#include "transfer/zip/bounded_read_stream.h"

#include <algorithm>

namespace hv {

std::size_t BoundedReadStream::Read(void* buffer, std::size_t count) {
  // Seek(0, kCurrent) gives the window position: with length 100 and position 90, a read of 64
  // asks the source for only 10 bytes. Positions are not clamped, so at or past the end a read
  // returns 0.
  const std::int64_t left = length_ - Seek(0, Origin::kCurrent);
  if (left <= 0) return 0;
  return source_.Read(buffer, static_cast<std::size_t>(
                                  std::min<std::int64_t>(left, static_cast<std::int64_t>(count))));
}

std::int64_t BoundedReadStream::Seek(std::int64_t offset, Origin origin) {
  switch (origin) {
    case Origin::kBegin: return source_.Seek(start_ + offset, Origin::kBegin) - start_;
    case Origin::kCurrent: return source_.Seek(offset, Origin::kCurrent) - start_;
    case Origin::kEnd: return source_.Seek(start_ + length_ + offset, Origin::kBegin) - start_;
  }
  return source_.Seek(0, Origin::kCurrent) - start_;
}

}  // namespace hv
