#pragma once
// Where a shortcut goes and what it starts in, independent of the shell.
#include <string>
#include <string_view>

namespace hv {

// The link file's name: the target's file name with its extension replaced by
// ".lnk", or ".lnk" appended when it has none ("helvin.exe" gives
// "helvin.lnk").
std::string ShortcutFileName(std::string_view target);

// folder + "\" + [sub_folder + "\"] + link name; the sub-folder counts only
// when the folder is a special folder (use_sub_folder).
std::string ShortcutPath(std::string_view folder, std::string_view sub_folder, bool use_sub_folder,
                         std::string_view target);

// The working folder: the one given, or else the target's folder with its
// trailing backslash.
std::string ShortcutWorkingFolder(std::string_view working_folder, std::string_view target);

}  // namespace hv
