#pragma once
// A seekable byte stream: the shape shared by memory buffers and files, so the
// HTTP client, the archive reader and the report store can work on either.
#include <cstddef>
#include <cstdint>

namespace hv {

class Stream {
 public:
  enum class Origin { kBegin, kCurrent, kEnd };

  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  virtual ~Stream() = default;

  // Reads up to count bytes at the position; returns how many were read (0 at
  // the end).
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Writes count bytes at the position, growing the stream as needed; returns
  // how many were written.
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  // Moves the position; returns the new position.
  virtual std::int64_t Seek(std::int64_t offset, Origin origin) = 0;
  virtual std::int64_t Size() const = 0;
  // Grows or truncates the stream; the position stays, or moves to the new end
  // when it lay beyond it.
  virtual void SetSize(std::int64_t size) = 0;

  std::int64_t Position() { return Seek(0, Origin::kCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, Origin::kBegin); }

  // Exactly count bytes, or EReadError / EWriteError.
  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);
  // Copies count bytes from source's position (the whole of source, from its
  // start, when count is 0); returns the bytes copied.
  std::int64_t CopyFrom(Stream& source, std::int64_t count);
};

// A stream that can only be read: writing or resizing it raises EWriteError.
class ReadOnlyStream : public Stream {
 public:
  std::size_t Write(const void* buffer, std::size_t count) final;
  void SetSize(std::int64_t size) final;
};

}  // namespace hv
