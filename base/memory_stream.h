#pragma once
// A growable in-memory stream: the buffer a download is received into.
//
// Fresh memory is slow to touch the first time, so the stream never touches a
// page more often than it must: Reserve() takes memory without filling it,
// writes fill it once, and growing by SetSize() takes zero pages straight from
// the allocator when it has to move the data anyway.
#include <cstdlib>
#include <memory>
#include <string_view>

#include "base/stream.h"

namespace hv {

class MemoryStream final : public Stream {
 public:
  MemoryStream() = default;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, Origin origin) override;
  std::int64_t Size() const override { return static_cast<std::int64_t>(size_); }
  // New bytes read as zero.
  void SetSize(std::int64_t size) override;

  // Makes room for at least capacity bytes without changing the size, so that
  // writes up to it never move the data.
  void Reserve(std::size_t capacity);
  // Empties the stream and gives its memory back.
  void Clear();

  std::size_t Capacity() const noexcept { return capacity_; }
  const unsigned char* Data() const noexcept { return data_.get(); }
  unsigned char* Data() noexcept { return data_.get(); }
  std::string_view View() const noexcept {
    return {reinterpret_cast<const char*>(data_.get()), size_};
  }

 private:
  struct FreeDeleter {
    void operator()(unsigned char* p) const noexcept { std::free(p); }
  };
  void GrowTo(std::size_t capacity, bool zero_fill);

  std::unique_ptr<unsigned char, FreeDeleter> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t position_ = 0;
};

}  // namespace hv
