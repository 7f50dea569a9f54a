#pragma once
// A read-only stream that reads its source in blocks, so the directory's
// small records and the stored copy's 1 KiB reads cost no system call each.
#include <memory>
#include <vector>

#include "base/stream.h"

namespace hv {

class ReadBufferedStream final : public ReadOnlyStream {
 public:
  static constexpr std::size_t kBlockSize = 8192;
  explicit ReadBufferedStream(std::unique_ptr<Stream> source);

  std::size_t Read(void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, Origin origin) override;
  std::int64_t Size() const override { return size_; }

 private:
  std::unique_ptr<Stream> source_;
  std::vector<unsigned char> block_;
  std::int64_t size_;
  std::int64_t block_start_ = 0;  // file position of block_[0]
  std::size_t block_length_ = 0;
  std::int64_t position_ = 0;
  std::int64_t source_position_ = 0;
};

}  // namespace hv
