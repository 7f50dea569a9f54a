#pragma once
// Questions about paths, files and folders, with paths in the ANSI code page.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hv {

bool FileExists(const std::string& path);       // an existing file, not a folder
bool DirectoryExists(const std::string& path);  // an existing folder

// A path that names its location completely: on Windows one with a drive
// (a colon) or a network share (two backslashes in a row); elsewhere also an
// absolute path.
bool IsFullPath(const std::string& path);

// The separator between folder names of a path on this system.
char PathDelimiter();

// A file name stored in the OEM code page, in the code page the file
// functions use.
std::string FileNameFromOem(const std::string& oem_name);

// The system's folder for temporary files, with a final separator.
std::string TemporaryFolder();
// The last-write time of a file in seconds since 1970-01-01 UTC; nothing
// when the file cannot be read.
std::optional<std::int64_t> FileModifiedUnixTime(const std::string& path);
// The names (without folder) of the ordinary files directly in a folder,
// in no particular order; none when the folder cannot be read.
std::vector<std::string> OrdinaryFileNames(const std::string& folder);

}  // namespace hv
