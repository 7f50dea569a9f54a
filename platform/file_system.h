#pragma once
// Questions about the file system, with paths in the ANSI code page.
#include <string>

namespace hv {

bool FileExists(const std::string& path);       // an existing file, not a folder
bool DirectoryExists(const std::string& path);  // an existing folder

}  // namespace hv
