/*
 * Builds a shortcut's link file name, its full path and its working folder from the target path.
 */
#include "installer/shortcut_paths.h"

#include "base/path_text.h"

namespace hv {

std::string ShortcutFileName(std::string_view target) {
  const std::string name = FileNamePart(target);
  return name.substr(0, ExtensionStart(name)) + ".lnk";
}

std::string ShortcutPath(std::string_view folder, std::string_view sub_folder, bool use_sub_folder,
                         std::string_view target) {
  std::string path(folder);
  path += '\\';
  // An empty sub-folder adds nothing, so folder "C:\D" with target "C:\h\helvin.exe" gives
  // "C:\D\helvin.lnk" without a doubled backslash.
  if (use_sub_folder && !sub_folder.empty()) {
    path += sub_folder;
    path += '\\';
  }
  return path + ShortcutFileName(target);
}

std::string ShortcutWorkingFolder(std::string_view working_folder, std::string_view target) {
  if (!working_folder.empty()) return std::string(working_folder);
  return FolderPart(target);
}

}  // namespace hv
