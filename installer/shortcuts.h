#pragma once
// Desktop and Start-menu shortcuts, in the user's special folders as the
// per-user "Shell Folders" registry entries name them.
#include <cstdint>
#include <string>

namespace hv {

enum ShortcutLocation : std::uint8_t {
  kShortcutDesktop = 0,
  kShortcutQuickLaunch = 1,
  kShortcutSendTo = 2,
  kShortcutStartMenu = 3,
  kShortcutGivenFolder = 4,  // the sub-folder argument is the folder itself
};

// Writes a shell link to target into the folder of the location and returns
// the link file's path; empty when the location names no folder (no link is
// written then). The link is not checked: a folder that does not exist or
// cannot be written gets no file, and the path that was tried is returned.
// Raises EOleSysError when the shell's link object is not available and
// ERegistryException when a folder entry is not text.
std::string CreateShortcut(const std::string& target, std::uint8_t location,
                           const std::string& sub_folder, const std::string& working_folder,
                           const std::string& arguments, const std::string& description);

// The user's Start-menu programs folder; empty when the entry is missing.
std::string GetProgramDir();

}  // namespace hv
