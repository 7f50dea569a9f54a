/*
 * Keeps the first capacity bytes written; the rest is only counted.
 */
#include "transfer/http/net_capped_stream.h"

#include <algorithm>

std::size_t TNetCappedStream::Write(const void* buffer, std::size_t count) {
  const std::size_t room = capacity_ - kept_.size();
  kept_.append(static_cast<const char*>(buffer), std::min(count, room));
  // Every byte is counted and reported as written, so the writer never sees a short write.
  size_ += static_cast<std::int64_t>(count);
  return count;
}

void TNetCappedStream::SetSize(std::int64_t size) {
  size_ = std::max<std::int64_t>(size, 0);
  kept_.resize(static_cast<std::size_t>(
      std::min<std::int64_t>(size_, static_cast<std::int64_t>(capacity_))));
}
