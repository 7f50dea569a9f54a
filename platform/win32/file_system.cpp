#include "platform/file_system.h"

#include <windows.h>

#include <vector>

namespace hv {

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsFullPath(const std::string& path) {
  return path.find(':') != std::string::npos || path.find("\\\\") != std::string::npos;
}

std::string FileNameFromOem(const std::string& oem_name) {
  if (!AreFileApisANSI() || oem_name.empty()) return oem_name;
  std::vector<char> converted(oem_name.size() + 1);
  OemToCharBuffA(oem_name.c_str(), converted.data(), static_cast<DWORD>(oem_name.size()));
  return std::string(converted.data(), oem_name.size());
}

char PathDelimiter() {
  return '\\';
}

}  // namespace hv
