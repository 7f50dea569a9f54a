#pragma once
// A stream over a file of the file system.
#include <memory>
#include <string>

#include "base/stream.h"

namespace hv {

class FileStream final : public Stream {
 public:
  enum class Mode {
    kCreate,         // create or replace, read and write
    kOpenRead,       // existing file, read only
    kOpenReadWrite,  // existing file, read and write
  };
  // Whom else the file is shared with while it is open (Windows semantics; on
  // POSIX systems files are always shared).
  enum class Share { kDenyNone, kDenyWrite, kExclusive };

  // Opening failure: EFOpenError; creation failure: EFCreateError. The message
  // names the file and the system's reason.
  FileStream(const std::string& path, Mode mode, Share share = Share::kDenyWrite);
  ~FileStream() override;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, Origin origin) override;
  std::int64_t Size() const override;
  void SetSize(std::int64_t size) override;
  // Writes what the system holds for the file through to the disk; a
  // refusal is an EWriteError.
  void Flush();

  const std::string& Path() const noexcept { return path_; }

 private:
  struct Handle;
  std::string path_;
  std::unique_ptr<Handle> handle_;
};

}  // namespace hv
