#include "platform/file_operations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file_system.h"

namespace hv {

bool RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

bool ForceDirectories(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || DirectoryExists(folder)) return !folder.empty();
  const auto slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !ForceDirectories(folder.substr(0, slash)))
    return false;
  return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

std::optional<std::string> EnvironmentText(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

char PathDelimiter() {
  return '/';
}

}  // namespace hv
