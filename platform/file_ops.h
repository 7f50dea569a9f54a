#pragma once
// File operations of the archive extractor, with paths in the ANSI code page.
#include <cstdint>
#include <string>

namespace hv {

// A path that names its location completely: on Windows one with a drive
// (a colon) or a network share (two backslashes in a row); elsewhere also an
// absolute path.
bool IsFullPath(const std::string& path);

// Creates a new, empty file with a unique name made from prefix in the
// system's temporary folder and returns its path. Failure: EInOutError.
std::string CreateTempFile(const std::string& prefix);

// Creates one folder level. Failure: EInOutError with the system's code.
void CreateFolder(const std::string& path);

// Copies from onto to, replacing a file there; false when the copy failed.
bool CopyFileReplacing(const std::string& from, const std::string& to);

// Sets the last-modified time from a DOS date and time read as local time;
// false on failure.
bool SetFileDosDateTime(const std::string& path, std::uint16_t dos_date, std::uint16_t dos_time);

// Applies a ZIP member's external attributes: on Windows the attribute word
// as it is; elsewhere the read-only bit clears the write permissions.
bool SetFileExternalAttributes(const std::string& path, std::uint32_t attributes);

// A file name stored in the OEM code page, in the code page the file
// functions use.
std::string FileNameFromOem(const std::string& oem_name);

}  // namespace hv
