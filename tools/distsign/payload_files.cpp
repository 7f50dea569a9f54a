#include "tools/distsign/payload_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/exception.h"
#include "installer/distribution_manifest.h"
#include "installer/download_check.h"
#include "platform/file_stream.h"

namespace distsign {
namespace {

namespace fs = std::filesystem;

std::string SystemReason() {
  return std::strerror(errno);
}

void WriteAll(int descriptor, std::string_view bytes, const std::string& file) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw hv::Exception("cannot write " + file + ": " + SystemReason());
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Writes through a descriptor made by open(2) with the given flags.
void WriteThrough(const std::string& file, int flags, mode_t mode, std::string_view bytes) {
  const int descriptor = ::open(file.c_str(), flags | O_WRONLY | O_CLOEXEC, mode);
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
  hv::FileStream stream(file, hv::FileStream::Mode::kOpenRead);
  const auto size = stream.Size();
  if (size < 0 || static_cast<std::uint64_t>(size) > limit)
    throw hv::Exception(file + " is larger than " + std::to_string(limit) + " bytes");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

void WriteNewFile(const std::string& file, std::string_view bytes, bool owner_only) {
  WriteThrough(file, O_CREAT | O_EXCL, owner_only ? 0600 : 0644, bytes);
}

void WriteFileReplacing(const std::string& file, std::string_view bytes) {
  const std::string aside = file + ".new";
  WriteThrough(aside, O_CREAT | O_TRUNC, 0644, bytes);
  if (std::rename(aside.c_str(), file.c_str()) != 0) {
    const std::string reason = SystemReason();
    ::unlink(aside.c_str());
    throw hv::Exception("cannot write " + file + ": " + reason);
  }
}

}  // namespace distsign
