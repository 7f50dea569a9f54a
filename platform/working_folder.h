#pragma once
// The process's working folder and the renaming of files, with paths in the
// ANSI code page (Windows only: the installation run is their one user).
#include <string>

namespace hv {

// Makes path the working folder of the process. Failure: EInOutError with the
// system's code.
void SetWorkingFolder(const std::string& path);
// Gives the file from the name to; false when it could not be renamed (also
// when a file named to already exists).
bool RenameFile(const std::string& from, const std::string& to);

}  // namespace hv
