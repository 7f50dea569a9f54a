/*
 * POSIX file operations that keep Windows rules: renames and moves refuse targets that Windows
 * would refuse to replace, temporary files are created exclusively, and DOS timestamps and the
 * read-only attribute map onto POSIX times and permission bits. Most functions report failure as
 * false. CreateFolder, the temporary-file functions and SetWorkingFolder throw EInOutError with
 * the strerror text and errno.
 */
#include "platform/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "base/stream_errors.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"

namespace hv {

bool RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  // As on Windows, an existing file of the new name is never replaced, not
  // even one that appears meanwhile; file systems without that kind of rename
  // get a look first.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Any other failure, an existing target included, is final; only systems without
  // RENAME_NOREPLACE reach the fallback.
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat info {};
  // lstat is used so that a link, even a dangling one, counts as an existing name.
  if (::lstat(to.c_str(), &info) == 0) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool CopyFileReplacing(const std::string& from, const std::string& to) {
  try {
    FileStream source(from, FileStream::Mode::kOpenRead);
    FileStream target(to, FileStream::Mode::kCreate);
    target.CopyFrom(source, 0);
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

bool MoveFileReplacing(const std::string& from, const std::string& to) {
  // A file without write permission is what a read-only file is on Windows,
  // and Windows refuses to replace one.
  struct stat info {};
  // Only the owner's write bit decides, and only for regular files.
  if (::lstat(to.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0)
    return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void CreateFolder(const std::string& path) {
  // An existing folder fails here with EEXIST, unlike in ForceDirectories.
  if (::mkdir(path.c_str(), 0777) != 0)
    throw EInOutError(std::strerror(errno), static_cast<std::uint32_t>(errno));
}

bool ForceDirectories(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || DirectoryExists(folder)) return !folder.empty();
  const auto slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !ForceDirectories(folder.substr(0, slash)))
    return false;
  // EEXIST counts as success, so a folder made meanwhile by someone else is no failure.
  return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

std::string CreateTempFile(const std::string& prefix) {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern =
      std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/" + prefix + "XXXXXX";
  // mkstemp rewrites the six X in place, so it needs a writable copy that ends in a terminator.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) throw EInOutError(std::strerror(errno), static_cast<std::uint32_t>(errno));
  ::close(fd);
  return name.data();
}

std::string CreateTempFileIn(const std::string& folder, const std::string& prefix) {
  // Not mkstemp: its files are private to their owner, and this one becomes
  // a file of the folder like any other.
  static std::atomic<std::uint32_t> next{std::random_device{}()};
  constexpr int kAttempts = 100;
  const std::string stem = folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + prefix;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    char unique[16];
    std::snprintf(unique, sizeof unique, "%08X", next.fetch_add(0x9E3779B9u));
    const std::string path = stem + unique + ".tmp";
    // O_EXCL fails on any existing name, a link included, instead of opening it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Only a name collision retries; any other error throws at once.
    if (errno != EEXIST) throw EInOutError(std::strerror(errno), static_cast<std::uint32_t>(errno));
  }
  throw EInOutError(std::strerror(EEXIST), static_cast<std::uint32_t>(EEXIST));
}

bool SetFileDosDateTime(const std::string& path, std::uint16_t dos_date, std::uint16_t dos_time) {
  std::tm local{};
  // DOS years count from 1980 and tm_year counts from 1900: a year field of 44 gives tm_year 124.
  local.tm_year = ((dos_date >> 9) & 0x7F) + 80;
  local.tm_mon = ((dos_date >> 5) & 0x0F) - 1;
  local.tm_mday = dos_date & 0x1F;
  local.tm_hour = (dos_time >> 11) & 0x1F;
  local.tm_min = (dos_time >> 5) & 0x3F;
  // DOS stores seconds halved: a field of 10 gives 20 seconds.
  local.tm_sec = (dos_time & 0x1F) * 2;
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  if (when == static_cast<std::time_t>(-1)) return false;
  const timeval times[2] = {{when, 0}, {when, 0}};
  return ::utimes(path.c_str(), times) == 0;
}

bool SetFileDosAttributes(const std::string& path, std::uint8_t attributes) {
  constexpr std::uint32_t kReadOnly = 0x01;
  // Only the read-only bit acts; without it nothing changes, and write permission is never given
  // back.
  if ((attributes & kReadOnly) == 0) return true;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  return ::chmod(path.c_str(), info.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) ==
         0;
}

void SetWorkingFolder(const std::string& path) {
  if (::chdir(path.c_str()) != 0)
    throw EInOutError(std::strerror(errno), static_cast<std::uint32_t>(errno));
}

}  // namespace hv
