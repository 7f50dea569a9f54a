#pragma once
// Where fuzzed members decode to: counts bytes and refuses to grow past a
// ceiling, so a hostile size cannot make a run slow or large.
#include "base/stream.h"

namespace hv {

class FuzzOutputStream final : public Stream {
 public:
  static constexpr std::int64_t kCeiling = 8 << 20;
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t, Origin) override { return size_; }
  std::int64_t Size() const override { return size_; }
  void SetSize(std::int64_t size) override { size_ = size; }

 private:
  std::int64_t size_ = 0;
};

}  // namespace hv
