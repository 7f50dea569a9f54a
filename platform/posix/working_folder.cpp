/*
 * Changes the process's working folder, throwing EInOutError with the system's text and errno, and
 * renames a file only when lstat finds nothing of the target's name.
 */
#include "platform/working_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/stream_errors.h"

namespace hv {

void SetWorkingFolder(const std::string& path) {
  if (::chdir(path.c_str()) != 0) {
    // Kept once so that the text and the code agree.
    const int code = errno;
    throw EInOutError(std::strerror(code), static_cast<std::uint32_t>(code));
  }
}

// rename() would replace an existing file silently; Windows refuses instead.
bool RenameFile(const std::string& from, const std::string& to) {
  struct stat existing;
  if (::lstat(to.c_str(), &existing) == 0) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace hv
