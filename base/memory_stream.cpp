/*
 * Keeps the stream in one malloc-family buffer, with a size, a capacity and a position that may
 * lie beyond the size. Write grows the buffer geometrically through GrowTo and zero-fills any gap
 * left by a seek past the end. SetSize grows through GrowTo with a zeroed block, and Clear frees
 * everything. size never exceeds capacity, and bytes between them are never read.
 */
#include "base/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "base/stream_errors.h"

namespace hv {

std::size_t MemoryStream::Read(void* buffer, std::size_t count) {
  // After a seek past the end, the position may exceed the size; reading there gives nothing.
  if (position_ >= size_) return 0;
  const std::size_t n = std::min(count, size_ - position_);
  std::memcpy(buffer, data_.get() + position_, n);
  position_ += n;
  return n;
}

std::size_t MemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  // Stops position + count from wrapping around.
  if (count > std::numeric_limits<std::size_t>::max() - position_) throw std::bad_alloc();
  const std::size_t end = position_ + count;
  if (end > capacity_) {
    // Geometric growth keeps a stream of unknown final length at amortised
    // linear cost.
    const std::size_t doubled = capacity_ > std::numeric_limits<std::size_t>::max() / 2
                                    ? std::numeric_limits<std::size_t>::max()
                                    : capacity_ * 2;
    // For example, an empty stream receiving 10 bytes gets max(10, 0, 4096) = 4096 bytes, and
    // writing to byte 5000 of that then grows it to 8192.
    GrowTo(std::max({end, doubled, std::size_t{4096}}), false);
  }
  // A seek past the end leaves a gap, which is zeroed so that it reads as zeros: with size 10 and
  // position 20, bytes 10..19 are cleared.
  if (position_ > size_) std::memset(data_.get() + size_, 0, position_ - size_);
  std::memcpy(data_.get() + position_, buffer, count);
  position_ = end;
  size_ = std::max(size_, end);
  return count;
}

std::int64_t MemoryStream::Seek(std::int64_t offset, Origin origin) {
  std::int64_t base = 0;
  switch (origin) {
    case Origin::kBegin: base = 0; break;
    case Origin::kCurrent: base = static_cast<std::int64_t>(position_); break;
    case Origin::kEnd: base = static_cast<std::int64_t>(size_); break;
  }
  const std::int64_t target = base + offset;
  if (target < 0) throw EStreamError("Stream seek error");
  // The position is not limited to the size; Write fills the gap later.
  position_ = static_cast<std::size_t>(target);
  return target;
}

void MemoryStream::SetSize(std::int64_t size) {
  if (size < 0) throw EStreamError("Stream size error");
  const auto new_size = static_cast<std::size_t>(size);
  if (new_size > capacity_) {
    GrowTo(new_size, true);
  } else if (new_size > size_) {
    std::memset(data_.get() + size_, 0, new_size - size_);
  }
  size_ = new_size;
  // Shrinking pulls the position back to the new end.
  position_ = std::min(position_, size_);
}

void MemoryStream::Reserve(std::size_t capacity) {
  if (capacity > capacity_) GrowTo(capacity, false);
}

void MemoryStream::Clear() {
  data_.reset();
  capacity_ = size_ = position_ = 0;
}

void MemoryStream::GrowTo(std::size_t capacity, bool zero_fill) {
  unsigned char* grown = nullptr;
  if (zero_fill) {
    // calloc hands out pages the system has already zeroed, without touching
    // them; only the kept bytes are copied.
    grown = static_cast<unsigned char*>(std::calloc(capacity, 1));
    // Only the kept bytes are copied; the rest stays as calloc zeroed it.
    if (grown != nullptr && size_ > 0) std::memcpy(grown, data_.get(), size_);
    // On failure the old buffer stays owned and unchanged before bad_alloc is thrown.
    if (grown != nullptr) data_.reset(grown);
  } else {
    grown = static_cast<unsigned char*>(std::realloc(data_.get(), capacity));
    if (grown != nullptr) {
      (void)data_.release();
      data_.reset(grown);
    }
  }
  if (grown == nullptr) throw std::bad_alloc();
  capacity_ = capacity;
}

}  // namespace hv
