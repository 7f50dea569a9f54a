/*
 * Answers file-system questions through Win32 attribute and search calls. These cover whether a
 * file or folder exists, whether a path is full, OEM-to-ANSI name conversion, the path delimiter,
 * the temporary folder, a file's last-write time as Unix seconds, and the names of the ordinary
 * files in a folder. Nothing here throws. Failures show as false, an empty optional, an empty list
 * or a fallback folder.
 */
#include "platform/file_system.h"

#include <windows.h>

#include <vector>

#include "platform/windows/scoped_handle.h"

namespace hv {

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // A path that cannot be queried counts as absent, and folders never count as files.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsFullPath(const std::string& path) {
  // A colon anywhere or a doubled backslash anywhere marks a path as full.
  return path.find(':') != std::string::npos || path.find("\\\\") != std::string::npos;
}

std::string FileNameFromOem(const std::string& oem_name) {
  // Names pass through unchanged when the file APIs use the OEM code page, or when they are empty.
  if (!AreFileApisANSI() || oem_name.empty()) return oem_name;
  std::vector<char> converted(oem_name.size() + 1);
  OemToCharBuffA(oem_name.c_str(), converted.data(), static_cast<DWORD>(oem_name.size()));
  return std::string(converted.data(), oem_name.size());
}

char PathDelimiter() {
  return '\\';
}

std::string TemporaryFolder() {
  char folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathA(sizeof folder, folder);
  return length == 0 || length > MAX_PATH ? std::string(".\\") : std::string(folder, length);
}

std::optional<std::int64_t> FileModifiedUnixTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  // The two 32-bit halves form the 64-bit count of 100 ns ticks.
  const std::uint64_t ticks = (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                              data.ftLastWriteTime.dwLowDateTime;
  // FILETIME counts 100 ns steps from 1601-01-01; 1970 is 11644473600 s later.
  return static_cast<std::int64_t>(ticks / 10000000u) - 11644473600;
}

std::vector<std::string> OrdinaryFileNames(const std::string& folder) {
  std::vector<std::string> names;
  std::string pattern = folder;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAA found{};
  const win32::ScopedFindHandle search(FindFirstFileA(pattern.c_str(), &found));
  // A folder that cannot be searched, or has no entries, gives an empty list.
  if (!search) return names;
  do {
    // Folders, including the . and .. entries, are skipped, and names keep the order the search
    // gives them.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      names.emplace_back(found.cFileName);
  } while (FindNextFileA(search.get(), &found));
  return names;
}

}  // namespace hv
