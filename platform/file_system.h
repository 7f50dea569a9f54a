#pragma once
// Questions about paths, files and folders, with paths in the ANSI code page.
#include <string>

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

}  // namespace hv
