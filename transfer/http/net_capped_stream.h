#pragma once
// Where the body of a refused response goes: the first bytes are kept for the
// exception, the rest only counted, so a hostile error response cannot fill
// the memory. Written at its end only, as a body is.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/stream.h"

class TNetCappedStream final : public hv::Stream {
 public:
  explicit TNetCappedStream(std::size_t capacity) : capacity_(capacity) {}

  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void* buffer, std::size_t count) override;
  // Any seek lands at the end: nothing before it can be rewritten.
  std::int64_t Seek(std::int64_t, Origin) override { return size_; }
  std::int64_t Size() const override { return size_; }
  void SetSize(std::int64_t size) override;

  const std::string& Kept() const noexcept { return kept_; }

 private:
  std::size_t capacity_;
  std::string kept_;
  std::int64_t size_ = 0;
};
