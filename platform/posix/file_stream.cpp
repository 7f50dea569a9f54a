/*
 * FileStream works on a POSIX descriptor owned by Handle, which closes it together with the
 * stream. Open failures throw EFCreateError or EFOpenError with the system's text, and the share
 * argument is ignored. Read, Seek, Size, SetSize and Flush throw stream errors, while Write
 * returns a short count instead.
 */
#include "platform/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/stream_errors.h"

namespace hv {

struct FileStream::Handle {
  // -1 means no descriptor; the destructor closes only a real one.
  int fd = -1;
  ~Handle() {
    if (fd >= 0) ::close(fd);
  }
};

FileStream::FileStream(const std::string& path, Mode mode, Share /*share*/)
    : path_(path), handle_(std::make_unique<Handle>()) {
  int flags = O_CLOEXEC;
  switch (mode) {
    // kCreate empties an existing file; 0666, less the umask, applies only to a new one.
    case Mode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::kOpenRead: flags |= O_RDONLY; break;
    case Mode::kOpenReadWrite: flags |= O_RDWR; break;
  }
  handle_->fd = ::open(path.c_str(), flags, 0666);
  if (handle_->fd < 0) {
    const std::string reason = std::strerror(errno);
    if (mode == Mode::kCreate)
      throw EFCreateError("Cannot create file \"" + path + "\". " + reason);
    throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
  }
}

FileStream::~FileStream() = default;

std::size_t FileStream::Read(void* buffer, std::size_t count) {
  for (;;) {
    const ssize_t n = ::read(handle_->fd, buffer, count);
    // A short count is returned as it is; 0 means end of file.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw EReadError("Stream read error");
  }
}

std::size_t FileStream::Write(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(handle_->fd, in + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Any other error stops the loop and returns what was written, without throwing.
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::int64_t FileStream::Seek(std::int64_t offset, Origin origin) {
  const int whence = origin == Origin::kBegin     ? SEEK_SET
                     : origin == Origin::kCurrent ? SEEK_CUR
                                                  : SEEK_END;
  const off_t position = ::lseek(handle_->fd, static_cast<off_t>(offset), whence);
  if (position < 0) throw EStreamError("Stream seek error");
  return position;
}

std::int64_t FileStream::Size() const {
  struct stat info {};
  if (::fstat(handle_->fd, &info) != 0) throw EStreamError("Stream size error");
  return info.st_size;
}

void FileStream::SetSize(std::int64_t size) {
  // A position past the new end moves to that end: position 100 with size 40 becomes 40, while
  // position 20 stays.
  const std::int64_t position = Seek(0, Origin::kCurrent);
  if (::ftruncate(handle_->fd, static_cast<off_t>(size)) != 0)
    throw EWriteError("Stream write error");
  if (position > size) Seek(size, Origin::kBegin);
}

void FileStream::Flush() {
  if (::fsync(handle_->fd) != 0) throw EWriteError("Stream write error");
}

}  // namespace hv
