#include "installer/shortcuts.h"

#include <iterator>

#include "installer/shortcut_paths.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "platform/shell_link.h"

namespace hv {
namespace {

// The registry entry that names a location's folder. The key keeps the
// "MicroSoft" spelling older installers wrote; registry names ignore case.
// The key is created when missing (as the shell itself would); the sub-key
// is only read.
struct FolderEntry {
  const char* key;
  const char* sub_key;
  const char* value;
};

std::string SpecialFolder(std::uint8_t location) {
  static const char kExplorer[] = "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer";
  static const FolderEntry kEntries[] = {
      {kExplorer, "Shell Folders", "Desktop"},
      {"Software\\MicroSoft\\Windows\\CurrentVersion\\GrpConv", "MapGroups", "Quick Launch"},
      {kExplorer, "Shell Folders", "SendTo"},
      {kExplorer, "Shell Folders", "Start Menu"},
  };
  if (location >= std::size(kEntries)) return {};
  const FolderEntry& entry = kEntries[location];
  CreateRegistryKey(RegistryRoot::kCurrentUser, entry.key);
  return ReadRegistryText(RegistryRoot::kCurrentUser, std::string(entry.key) + "\\" + entry.sub_key,
                          entry.value, KeyOpening::kExisting)
      .value_or("");
}

}  // namespace

std::string CreateShortcut(const std::string& target, std::uint8_t location,
                           const std::string& sub_folder, const std::string& working_folder,
                           const std::string& arguments, const std::string& description) {
  const bool given_folder = location == kShortcutGivenFolder;
  const std::string folder = given_folder ? sub_folder : SpecialFolder(location);
  if (folder.empty()) return {};
  const std::string link_path = ShortcutPath(folder, sub_folder, !given_folder, target);
  // Wine's link object creates missing folders on the way, Windows' does not;
  // no folder is ever created here.
  if (!DirectoryExists(link_path.substr(0, link_path.rfind('\\')))) return link_path;
  SaveShellLink({target, arguments, description, ShortcutWorkingFolder(working_folder, target)},
                link_path);
  return link_path;
}

std::string GetProgramDir() {
  return ReadRegistryText(RegistryRoot::kCurrentUser,
                          "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                          "Programs", KeyOpening::kExisting)
      .value_or("");
}

}  // namespace hv
