#include "installer/shortcut_paths.h"

namespace hv {
namespace {

// Position just after the last path separator (0 when there is none).
std::size_t FileNameStart(std::string_view path) {
  const auto separator = path.find_last_of("\\/:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

}  // namespace

std::string ShortcutFileName(std::string_view target) {
  std::string_view name = target.substr(FileNameStart(target));
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name) + ".lnk";
}

std::string ShortcutPath(std::string_view folder, std::string_view sub_folder, bool use_sub_folder,
                         std::string_view target) {
  std::string path(folder);
  path += '\\';
  if (use_sub_folder && !sub_folder.empty()) {
    path += sub_folder;
    path += '\\';
  }
  return path + ShortcutFileName(target);
}

std::string ShortcutWorkingFolder(std::string_view working_folder, std::string_view target) {
  if (!working_folder.empty()) return std::string(working_folder);
  return std::string(target.substr(0, FileNameStart(target)));
}

}  // namespace hv
