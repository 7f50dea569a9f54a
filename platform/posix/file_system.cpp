#include "platform/file_system.h"

#include <sys/stat.h>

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

}  // namespace hv
