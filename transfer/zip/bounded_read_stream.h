#pragma once
// A read-only window on another stream: the bytes from the source's position
// at creation up to a length, with positions counted from the window's start.
// A member's decoder reads through it, so it never reads past the member's
// declared compressed size into whatever follows.
#include <cstdint>

#include "base/stream.h"

namespace hv {

class BoundedReadStream final : public ReadOnlyStream {
 public:
  BoundedReadStream(Stream& source, std::int64_t length)
      : source_(source), start_(source.Position()), length_(length) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, Origin origin) override;
  std::int64_t Size() const override { return length_; }

 private:
  Stream& source_;
  const std::int64_t start_;
  const std::int64_t length_;
};

}  // namespace hv
