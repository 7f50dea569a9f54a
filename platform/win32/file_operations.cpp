#include "platform/file_operations.h"

#include <windows.h>

#include <vector>

#include "platform/file_system.h"

namespace hv {

bool RemoveFile(const std::string& path) {
  return DeleteFileA(path.c_str()) != 0;
}

bool ForceDirectories(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  if (folder.empty() || DirectoryExists(folder)) return !folder.empty();
  const auto slash = folder.find_last_of("\\/");
  if (slash != std::string::npos && slash > 0 && !ForceDirectories(folder.substr(0, slash + 1)))
    return false;
  return CreateDirectoryA(folder.c_str(), nullptr) != 0 || DirectoryExists(folder);
}

std::optional<std::string> EnvironmentText(const std::string& name) {
  const DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::vector<char> value(size);
  const DWORD length = GetEnvironmentVariableA(name.c_str(), value.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  return std::string(value.data(), length);
}

char PathDelimiter() {
  return '\\';
}

}  // namespace hv
