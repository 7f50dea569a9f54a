/*
 * Wraps Win32 calls that remove, rename, copy and move files, create folders and temporary files,
 * set DOS dates and attributes, and change the working folder. Functions returning bool report
 * failure only through that result. Folder creation, temporary files and the working folder throw
 * EInOutError carrying the system message and code. ForceDirectories relies on DirectoryExists,
 * and CreateTempFile hands the temporary folder to CreateTempFileIn.
 */
#include "platform/file_operations.h"

#include <windows.h>

#include "base/stream_errors.h"
#include "platform/file_system.h"
#include "platform/windows/scoped_handle.h"
#include "platform/windows/system_error.h"

namespace hv {

bool RemoveFile(const std::string& path) {
  return DeleteFileA(path.c_str()) != 0;
}

// MoveFileA fails when the target already exists.
bool RenameFile(const std::string& from, const std::string& to) {
  return ::MoveFileA(from.c_str(), to.c_str()) != 0;
}

bool CopyFileReplacing(const std::string& from, const std::string& to) {
  // FALSE lets the copy overwrite an existing target.
  return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

// Unlike RenameFile, this replaces an existing target.
bool MoveFileReplacing(const std::string& from, const std::string& to) {
  // Without MOVEFILE_COPY_ALLOWED another volume fails instead of copying;
  // write-through returns only once the new name is on the disk.
  return MoveFileExA(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void CreateFolder(const std::string& path) {
  if (!CreateDirectoryA(path.c_str(), nullptr)) {
    const DWORD code = GetLastError();
    throw EInOutError(win32::SystemErrorMessage(code), code);
  }
}

bool ForceDirectories(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  // An empty path fails. A folder that already exists succeeds without creating anything, which
  // also ends the recursion at a root.
  if (folder.empty() || DirectoryExists(folder)) return !folder.empty();
  const auto slash = folder.find_last_of("\\/");
  if (slash != std::string::npos && slash > 0 && !ForceDirectories(folder.substr(0, slash + 1)))
    return false;
  // A failed create still counts as success when the folder exists by now, for example when
  // another process made it in between.
  return CreateDirectoryA(folder.c_str(), nullptr) != 0 || DirectoryExists(folder);
}

std::string CreateTempFile(const std::string& prefix) {
  char folder[MAX_PATH + 1] = {};
  // The folder comes back with its trailing backslash and is passed to CreateTempFileIn.
  if (GetTempPathA(sizeof folder, folder) == 0) {
    const DWORD code = GetLastError();
    throw EInOutError(win32::SystemErrorMessage(code), code);
  }
  return CreateTempFileIn(folder, prefix);
}

std::string CreateTempFileIn(const std::string& folder, const std::string& prefix) {
  // With 0 as its number the function creates the file itself (CREATE_NEW),
  // trying further names until one is free. Wine's returns a number even when
  // the folder refused the file: the file's presence decides.
  char name[MAX_PATH + 1] = {};
  const UINT number = GetTempFileNameA(folder.c_str(), prefix.c_str(), 0, name);
  DWORD code = GetLastError();
  if (number == 0 || GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) {
    // A failure with no error code set is reported as access denied, so the exception never
    // carries the success code.
    if (code == ERROR_SUCCESS) code = ERROR_ACCESS_DENIED;
    throw EInOutError(win32::SystemErrorMessage(code), code);
  }
  return name;
}

bool SetFileDosDateTime(const std::string& path, std::uint16_t dos_date, std::uint16_t dos_time) {
  // The DOS date and time are local time, converted to UTC FILETIME before being stored.
  FILETIME local;
  FILETIME utc;
  if (!DosDateTimeToFileTime(dos_date, dos_time, &local) || !LocalFileTimeToFileTime(&local, &utc))
    return false;
  // Only write-attribute access is asked for, and other openers may keep reading or writing
  // meanwhile.
  const win32::ScopedFileHandle file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Only the last-write time changes; the null pointers leave the creation and access times as
  // they are.
  return file.valid() && SetFileTime(file.get(), nullptr, nullptr, &utc) != 0;
}

bool SetFileDosAttributes(const std::string& path, std::uint8_t attributes) {
  // The DOS attribute byte is passed unchanged as the Windows attribute mask.
  return SetFileAttributesA(path.c_str(), attributes) != 0;
}

void SetWorkingFolder(const std::string& path) {
  if (!::SetCurrentDirectoryA(path.c_str())) {
    const DWORD code = ::GetLastError();
    throw EInOutError(win32::SystemErrorMessage(code), code);
  }
}

}  // namespace hv
