/*
 * Implements FileStream over a Win32 file handle kept in a private Handle and opened by the
 * constructor, which throws when opening fails. Read and Write split large counts into DWORD-sized
 * calls. Read throws on a system error, while Write stops early and returns the count it reached.
 * Seek, Size, SetSize and Flush map to the 64-bit file pointer, size, end-of-file and flush calls
 * and throw stream errors on failure. SetSize uses Seek to save and restore the position.
 */
#include "platform/file_stream.h"

#include <windows.h>

#include <algorithm>
#include <limits>

#include "base/stream_errors.h"
#include "platform/windows/scoped_handle.h"
#include "platform/windows/system_error.h"

namespace hv {

struct FileStream::Handle {
  win32::ScopedFileHandle file;
};

FileStream::FileStream(const std::string& path, Mode mode, Share share)
    : path_(path), handle_(std::make_unique<Handle>()) {
  // Every mode asks for read access. Create and read-write add write access, and only create
  // replaces an existing file with an empty one.
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case Mode::kCreate:
      access |= GENERIC_WRITE;
      disposition = CREATE_ALWAYS;
      break;
    case Mode::kOpenRead: break;
    case Mode::kOpenReadWrite: access |= GENERIC_WRITE; break;
  }
  // The share setting says what other openers may do while this handle is open: anything, read
  // only, or nothing.
  DWORD share_mode = 0;
  switch (share) {
    case Share::kDenyNone:
      share_mode = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
      break;
    case Share::kDenyWrite: share_mode = FILE_SHARE_READ; break;
    case Share::kExclusive: share_mode = 0; break;
  }
  handle_->file.reset(CreateFileA(path.c_str(), access, share_mode, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle_->file) {
    // The reason is read from GetLastError straight away; a create failure throws EFCreateError,
    // and any other mode throws EFOpenError.
    const std::string reason = win32::SystemErrorMessage(GetLastError());
    if (mode == Mode::kCreate)
      throw EFCreateError("Cannot create file \"" + path + "\". " + reason);
    throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
  }
}

FileStream::~FileStream() = default;

std::size_t FileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    // Each call is capped at the largest DWORD. A 5 GiB request, for example, becomes 4294967295
    // bytes and then the remaining 1073741825.
    const DWORD chunk =
        static_cast<DWORD>(std::min<std::size_t>(count - done, std::numeric_limits<DWORD>::max()));
    DWORD got = 0;
    if (!ReadFile(handle_->file.get(), out + done, chunk, &got, nullptr)) {
      throw EReadError("Stream read error");
    }
    // A successful read of zero bytes means end of file, so the result can be smaller than count.
    if (got == 0) break;
    done += got;
  }
  return done;
}

std::size_t FileStream::Write(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<std::size_t>(count - done, std::numeric_limits<DWORD>::max()));
    DWORD written = 0;
    // A failed write or one that writes nothing ends the loop without throwing; callers see the
    // short count.
    if (!WriteFile(handle_->file.get(), in + done, chunk, &written, nullptr) || written == 0) break;
    done += written;
  }
  return done;
}

std::int64_t FileStream::Seek(std::int64_t offset, Origin origin) {
  // Any origin other than begin or current counts from the end.
  const DWORD method = origin == Origin::kBegin     ? FILE_BEGIN
                       : origin == Origin::kCurrent ? FILE_CURRENT
                                                    : FILE_END;
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(handle_->file.get(), distance, &position, method)) {
    throw EStreamError("Stream seek error");
  }
  // The new position is returned in bytes from the start, whatever the origin.
  return position.QuadPart;
}

std::int64_t FileStream::Size() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle_->file.get(), &size)) throw EStreamError("Stream size error");
  return size.QuadPart;
}

void FileStream::SetSize(std::int64_t size) {
  // The position is saved, the pointer moves to size, where SetEndOfFile cuts or extends the file,
  // and the old position is restored but clamped to the new end. At position 100, SetSize(40)
  // leaves the pointer at 40.
  const std::int64_t position = Seek(0, Origin::kCurrent);
  Seek(size, Origin::kBegin);
  if (!SetEndOfFile(handle_->file.get())) throw EWriteError("Stream write error");
  Seek(position > size ? size : position, Origin::kBegin);
}

void FileStream::Flush() {
  // Pushes buffered data for this handle out to the disk.
  if (!FlushFileBuffers(handle_->file.get())) throw EWriteError("Stream write error");
}

}  // namespace hv
