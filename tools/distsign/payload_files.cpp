#include "tools/distsign/payload_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/exception.h"
#include "base/scoped_handle.h"
#include "installer/distribution_manifest.h"
#include "installer/download_check.h"

namespace distsign {
namespace {

namespace fs = std::filesystem;

struct DescriptorTraits {
  using Type = int;
  static constexpr int Invalid() noexcept { return -1; }
  static void Close(int descriptor) noexcept { ::close(descriptor); }
};
using Descriptor = hv::ScopedHandle<DescriptorTraits>;

constexpr std::size_t kReadPiece = 64 * 1024;

std::string SystemReason() {
  return std::strerror(errno);
}

// A regular file (or one a link leads to), open for reading. Anything else
// is refused before a byte is read: a named pipe would hold the tool for
// ever, a device such as /dev/zero feed it without end. The open itself
// must not wait for a pipe's writer: O_NONBLOCK, which changes nothing for
// a regular file.
Descriptor OpenRegularFile(const std::string& file) {
  Descriptor descriptor(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!descriptor) throw hv::Exception("cannot open " + file + ": " + SystemReason());
  struct stat info {};
  if (::fstat(descriptor.get(), &info) != 0)
    throw hv::Exception("cannot read " + file + ": " + SystemReason());
  if (!S_ISREG(info.st_mode)) throw hv::Exception(file + " is not a regular file");
  return descriptor;
}

// At most count bytes; 0 at the end of the file.
std::size_t ReadSome(const Descriptor& descriptor, void* buffer, std::size_t count,
                     const std::string& file) {
  for (;;) {
    const ssize_t got = ::read(descriptor.get(), buffer, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw hv::Exception("cannot read " + file + ": " + SystemReason());
  }
}

void WriteAll(int descriptor, std::string_view bytes, const std::string& file) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw hv::Exception("cannot write " + file + ": " + SystemReason());
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Creates file as a new one and writes bytes to it. O_EXCL refuses a name
// that is taken, by a file or by a link (even one that leads nowhere), so
// nothing is ever written through a link planted there. The file is removed
// again when it cannot be written whole.
void WriteNew(const std::string& file, mode_t mode, std::string_view bytes) {
  const int descriptor = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
  if (descriptor < 0) throw hv::Exception("cannot create " + file + ": " + SystemReason());
  try {
    WriteAll(descriptor, bytes, file);
  } catch (...) {
    ::close(descriptor);
    ::unlink(file.c_str());
    throw;
  }
  if (::close(descriptor) != 0) {
    ::unlink(file.c_str());
    throw hv::Exception("cannot write " + file + ": " + SystemReason());
  }
}

}  // namespace

std::map<std::string, std::string> PayloadFiles(const std::string& dir) {
  const fs::path root = fs::path(dir) / "ravel";
  std::error_code error;
  if (!fs::is_directory(root, error)) throw hv::Exception("no folder " + root.string());
  std::map<std::string, std::string> files;
  fs::recursive_directory_iterator walk(root, error);
  if (error) throw hv::Exception("cannot read " + root.string() + ": " + error.message());
  for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
    if (error) throw hv::Exception("cannot read " + root.string() + ": " + error.message());
    if (!walk->is_regular_file()) continue;
    const std::string path = "/ravel/" + walk->path().lexically_relative(root).generic_string();
    if (path == hv::kManifestPath || path == hv::kManifestSignaturePath) continue;
    if (!hv::IsManifestPath(path))
      throw hv::Exception("a name the digest list cannot carry: " + walk->path().string());
    files.emplace(path, walk->path().string());
  }
  if (error) throw hv::Exception("cannot read " + root.string() + ": " + error.message());
  return files;
}

std::string ReadSmallFile(const std::string& file, std::size_t limit) {
  const Descriptor descriptor = OpenRegularFile(file);
  // Read up to one byte beyond the limit, whatever size the file had when
  // it was opened: it may grow meanwhile.
  std::string bytes;
  for (;;) {
    const std::size_t had = bytes.size();
    bytes.resize(std::min(had + kReadPiece, limit + 1));
    const std::size_t got = ReadSome(descriptor, bytes.data() + had, bytes.size() - had, file);
    bytes.resize(had + got);
    if (got == 0) return bytes;
    if (bytes.size() > limit)
      throw hv::Exception(file + " is larger than " + std::to_string(limit) + " bytes");
  }
}

hv::Sha256Digest RegularFileSha256(const std::string& file) {
  const Descriptor descriptor = OpenRegularFile(file);
  hv::Sha256Hash hash;
  std::vector<std::uint8_t> piece(kReadPiece);
  while (const std::size_t got = ReadSome(descriptor, piece.data(), piece.size(), file))
    hash.Update({piece.data(), got});
  return hash.Finish();
}

void WriteNewFile(const std::string& file, std::string_view bytes, bool owner_only) {
  WriteNew(file, owner_only ? 0600 : 0644, bytes);
}

void WriteFilesReplacing(std::initializer_list<FileContent> files) {
  std::vector<std::string> asides;
  try {
    for (const FileContent& content : files) {
      std::string aside = content.file + ".new";
      WriteNew(aside, 0644, content.bytes);
      asides.push_back(std::move(aside));
    }
  } catch (...) {
    for (const std::string& aside : asides) ::unlink(aside.c_str());
    throw;
  }
  std::size_t renamed = 0;
  for (const FileContent& content : files) {
    if (std::rename(asides[renamed].c_str(), content.file.c_str()) != 0) {
      const std::string reason = SystemReason();
      for (; renamed < asides.size(); ++renamed) ::unlink(asides[renamed].c_str());
      throw hv::Exception("cannot write " + content.file + ": " + reason);
    }
    ++renamed;
  }
}

}  // namespace distsign
