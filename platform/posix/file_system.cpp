/*
 * File and folder queries built on stat, which follows links, so a link counts as whatever it
 * points to. Windows path forms count as full paths, names pass through unchanged, and the
 * temporary folder comes from TMPDIR or /tmp.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>

namespace hv {

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFullPath(const std::string& path) {
  // A colon anywhere or a double backslash also counts, so "C:x" and "\\host\x" are full paths.
  return !path.empty() && (path[0] == '/' || path.find(':') != std::string::npos ||
                           path.find("\\\\") != std::string::npos);
}

// POSIX systems have no OEM code page; names stay byte for byte.
std::string FileNameFromOem(const std::string& oem_name) {
  return oem_name;
}

char PathDelimiter() {
  return '/';
}

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  std::string path = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  // path is never empty here, and the result always ends in '/'.
  if (path.back() != '/') path += '/';
  return path;
}

std::optional<std::int64_t> FileModifiedUnixTime(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.st_mtime);
}

std::vector<std::string> OrdinaryFileNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return names;
  while (const dirent* entry = ::readdir(directory)) {
    struct stat info {};
    const std::string path =
        folder + (folder.empty() || folder.back() == '/' ? "" : "/") + entry->d_name;
    // Folders, "." and ".." among them, are skipped; entries are bare names in readdir order, and
    // a folder that cannot be opened yields none.
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
      names.emplace_back(entry->d_name);
  }
  ::closedir(directory);
  return names;
}

}  // namespace hv
