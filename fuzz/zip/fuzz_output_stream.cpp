/*
 * Counts written bytes without keeping them; a null buffer, or a write that would pass kCeiling,
 * raises EWriteError and counts nothing.
 */
#include "fuzz/zip/fuzz_output_stream.h"

#include "base/stream_errors.h"

namespace hv {

std::size_t FuzzOutputStream::Write(const void* buffer, std::size_t count) {
  if (buffer == nullptr && count > 0) throw EWriteError("Stream write error");
  if (size_ + static_cast<std::int64_t>(count) > kCeiling) throw EWriteError("Stream write error");
  size_ += static_cast<std::int64_t>(count);
  return count;
}

}  // namespace hv
