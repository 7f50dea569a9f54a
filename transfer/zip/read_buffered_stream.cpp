/*
 * Serves reads from one cached block of the source. It keeps its own position apart from where the
 * source really stands, so a seek costs nothing until a read has to move the source. Reads of a
 * whole block or more go past the cache.
 */
#include "transfer/zip/read_buffered_stream.h"

#include <algorithm>
#include <cstring>

#include "base/stream_errors.h"

namespace hv {

ReadBufferedStream::ReadBufferedStream(std::unique_ptr<Stream> source)
    : source_(std::move(source)), block_(kBlockSize), size_(source_->Size()) {
  source_position_ = source_->Position();
  position_ = source_position_;
}

std::size_t ReadBufferedStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const std::int64_t offset = position_ - block_start_;
    if (offset >= 0 && offset < static_cast<std::int64_t>(block_length_)) {
      const std::size_t n =
          std::min(count - done, block_length_ - static_cast<std::size_t>(offset));
      std::memcpy(out + done, block_.data() + offset, n);
      done += n;
      position_ += static_cast<std::int64_t>(n);
      continue;
    }
    // The source is moved only when a read must reach it. Seek alone changes only position_.
    if (source_position_ != position_) source_position_ = source_->Seek(position_, Origin::kBegin);
    // Copying a request of 8192 bytes or more through block_ would copy it twice. It is read
    // straight into the caller's buffer, and the cached block stays valid as it was.
    if (count - done >= kBlockSize) {  // large reads go straight through
      const std::size_t n = source_->Read(out + done, count - done);
      source_position_ += static_cast<std::int64_t>(n);
      position_ += static_cast<std::int64_t>(n);
      done += n;
      if (n == 0) break;
      continue;
    }
    block_start_ = position_;
    block_length_ = source_->Read(block_.data(), kBlockSize);
    source_position_ += static_cast<std::int64_t>(block_length_);
    // A block of zero bytes is the end of the source, so the loop stops and returns fewer than
    // count bytes.
    if (block_length_ == 0) break;
  }
  return done;
}

std::int64_t ReadBufferedStream::Seek(std::int64_t offset, Origin origin) {
  std::int64_t target = offset;
  if (origin == Origin::kCurrent) target += position_;
  if (origin == Origin::kEnd) target += size_;
  if (target < 0) throw EStreamError("Stream seek error");
  position_ = target;
  return position_;
}

}  // namespace hv
