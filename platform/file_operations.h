#pragma once
// Changes to the file system and the process environment, with paths in the
// ANSI code page.
#include <optional>
#include <string>

namespace hv {

// Deletes a file; false when it could not be deleted (or did not exist).
bool RemoveFile(const std::string& path);
// Creates a folder and every missing parent; true when the folder exists
// afterwards.
bool ForceDirectories(const std::string& path);
// The value of an environment variable; nothing when it is not set.
std::optional<std::string> EnvironmentText(const std::string& name);
// The separator between folder names of a path on this system.
char PathDelimiter();

}  // namespace hv
