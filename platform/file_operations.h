#pragma once
// Changes to files and folders, and the process's working folder, with paths
// in the ANSI code page.
#include <cstdint>
#include <string>

namespace hv {

// Deletes a file; false when it could not be deleted (or did not exist).
[[nodiscard]] bool RemoveFile(const std::string& path);
// Gives the file from the name to; false when it could not be renamed (also
// when a file named to already exists).
[[nodiscard]] bool RenameFile(const std::string& from, const std::string& to);
// Copies from onto to, replacing a file there; false when the copy failed.
[[nodiscard]] bool CopyFileReplacing(const std::string& from, const std::string& to);
// Gives the file from the name to in one step, replacing a file there: to then
// names either the old file or the new one, never a mix. Never a copy, so both
// names must be on one volume. False when it could not be done: a read-only or
// busy destination, another volume, a folder in the way.
[[nodiscard]] bool MoveFileReplacing(const std::string& from, const std::string& to);

// Creates one folder level. Failure: EInOutError with the system's code.
void CreateFolder(const std::string& path);
// Creates a folder and every missing parent; true when the folder exists
// afterwards.
[[nodiscard]] bool ForceDirectories(const std::string& path);

// Creates a new, empty file with a unique name made from prefix in the
// system's temporary folder and returns its path. Failure: EInOutError.
std::string CreateTempFile(const std::string& prefix);
// The same in folder, where the file takes the permissions that folder gives
// its new files. Failure (among others, a folder that refuses a new file):
// EInOutError.
std::string CreateTempFileIn(const std::string& folder, const std::string& prefix);

// Sets the last-modified time from a DOS date and time read as local time;
// false on failure.
[[nodiscard]] bool SetFileDosDateTime(const std::string& path, std::uint16_t dos_date,
                                      std::uint16_t dos_time);
// Applies DOS attribute bits (read-only 0x01, hidden 0x02, system 0x04,
// archive 0x20): on Windows as the file's attributes; elsewhere the read-only
// bit clears the write permissions.
[[nodiscard]] bool SetFileDosAttributes(const std::string& path, std::uint8_t attributes);

// Makes path the working folder of the process. Failure: EInOutError with the
// system's code.
void SetWorkingFolder(const std::string& path);

}  // namespace hv
