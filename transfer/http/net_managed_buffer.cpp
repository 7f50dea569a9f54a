/*
 * Makes room at the end of the input buffer and drops bytes from its front, reporting each
 * removal.
 */
#include "transfer/http/net_managed_buffer.h"

#include <algorithm>
#include <cstring>

char* TNetManagedBuffer::PrepareAppend(std::size_t count) {
  if (capacity_ - end_ < count) {
    const std::size_t live = Size();
    if (live + count <= capacity_ && begin_ > 0) {
      std::memmove(storage_.get(), storage_.get() + begin_, live);
    } else {
      // Grows to at least double: capacity 100 with 60 live bytes and 50 wanted gives max(110,
      // 200) = 200.
      const std::size_t capacity = std::max(live + count, capacity_ * 2);
      std::unique_ptr<char[]> grown(new char[capacity]);
      if (live > 0) std::memcpy(grown.get(), storage_.get() + begin_, live);
      storage_ = std::move(grown);
      capacity_ = capacity;
    }
    begin_ = 0;
    end_ = live;
  }
  return storage_.get() + end_;
}

void TNetManagedBuffer::Remove(std::size_t count) {
  begin_ += count;
  // An emptied buffer restarts at offset zero, so later appends need no move.
  if (begin_ == end_) begin_ = end_ = 0;
  if (OnRemove) OnRemove(count);
}
