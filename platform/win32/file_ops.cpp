/*
 * Provides Win32 file helpers: a path-form test, temporary files in the system temporary folder,
 * folder creation, replacing copy, and DOS time and attribute setting. The conversion of OEM-coded
 * names to the ANSI code page is also here. Failures in the temporary-file and folder calls throw
 * EInOutError with the system message and code; the others return false.
 */
#include "platform/file_ops.h"

#include <windows.h>

#include <vector>

#include "base/stream_errors.h"
#include "platform/win32/scoped_handle.h"
#include "platform/win32/system_error.h"

namespace hv {

bool IsFullPath(const std::string& path) {
  // A path counts as full when it holds a colon anywhere or a doubled backslash anywhere. C:x and
  // \\server\share both count, while dir\file does not.
  return path.find(':') != std::string::npos || path.find("\\\\") != std::string::npos;
}

std::string CreateTempFile(const std::string& prefix) {
  char folder[MAX_PATH + 1] = {};
  if (GetTempPathA(sizeof folder, folder) == 0) {
    const DWORD code = GetLastError();
    throw EInOutError(win32::SystemErrorMessage(code), code);
  }
  char name[MAX_PATH + 1] = {};
  // Number 0 makes the function create the file itself under a free name; here a returned 0 alone
  // is taken as failure.
  if (GetTempFileNameA(folder, prefix.c_str(), 0, name) == 0) {
    const DWORD code = GetLastError();
    throw EInOutError(win32::SystemErrorMessage(code), code);
  }
  return name;
}

void CreateFolder(const std::string& path) {
  if (!CreateDirectoryA(path.c_str(), nullptr)) {
    const DWORD code = GetLastError();
    throw EInOutError(win32::SystemErrorMessage(code), code);
  }
}

bool CopyFileReplacing(const std::string& from, const std::string& to) {
  return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

bool SetFileDosDateTime(const std::string& path, std::uint16_t dos_date, std::uint16_t dos_time) {
  FILETIME local;
  FILETIME utc;
  // The DOS values are local time, converted to UTC before SetFileTime stores them as the
  // last-write time.
  if (!DosDateTimeToFileTime(dos_date, dos_time, &local) || !LocalFileTimeToFileTime(&local, &utc))
    return false;
  const win32::ScopedFileHandle file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.valid() && SetFileTime(file.get(), nullptr, nullptr, &utc) != 0;
}

bool SetFileExternalAttributes(const std::string& path, std::uint32_t attributes) {
  // The 32-bit mask is passed unchanged as the Windows attribute set.
  return SetFileAttributesA(path.c_str(), attributes) != 0;
}

std::string FileNameFromOem(const std::string& oem_name) {
  // The name is returned unchanged when the file APIs already use the OEM code page or when it is
  // empty.
  if (!AreFileApisANSI() || oem_name.empty()) return oem_name;
  std::vector<char> converted(oem_name.size() + 1);
  // The conversion maps one byte to one byte, so the result keeps the input's length; the extra
  // element is never read back.
  OemToCharBuffA(oem_name.c_str(), converted.data(), static_cast<DWORD>(oem_name.size()));
  return std::string(converted.data(), oem_name.size());
}

}  // namespace hv
