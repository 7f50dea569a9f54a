/*
 * CreateShortcut writes a shell link for a target, finding the desktop and programs folders
 * through the Shell Folders entries under HKEY_CURRENT_USER. The fixture points those entries at
 * scratch folders, and GetProgramDir returns the programs entry. Each link is read back with
 * LoadShellLink. The tests check that a missing entry or an unknown location gives an empty path
 * and no file, that a missing sub-folder is not created, and that an entry that is not text
 * raises.
 */
#include "installer/shortcuts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/registry.h"
#include "platform/shell_link.h"
#include "platform/windows/com_ptr.h"
#include "tests/installer/test_registry.h"
#include "tests/support/scratch_folder.h"

namespace hv {
namespace {

using testing::ScopedRegistryValue;
using testing::ScratchFolder;

constexpr char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class ShortcutsTest : public ::testing::Test {
 protected:
  // Declared first, so it is built before and torn down after every other member.
  win32::ComApartment com_;
  ScratchFolder desktop_{"hv desktop é"};
  ScratchFolder programs_{"hv programs"};
  // These must come after the scratch folders they name; at the end, in reverse order, the
  // registry entries are restored before the folders go.
  ScopedRegistryValue desktop_entry_{HKEY_CURRENT_USER, kShellFolders, "Desktop", desktop_.Path()};
  ScopedRegistryValue programs_entry_{HKEY_CURRENT_USER, kShellFolders, "Programs",
                                      programs_.Path()};
  const std::string target_ = "C:\\Helvin\\helvin.exe";
};

TEST_F(ShortcutsTest, DesktopAndProgramsLinksAsTheRunMakesThem) {
  const std::string desktop_link = CreateShortcut(target_, kShortcutDesktop, "", "", "", "helvin");
  EXPECT_EQ(desktop_link, desktop_.Path() + "\\helvin.lnk");
  const std::string program_dir = GetProgramDir();
  EXPECT_EQ(program_dir, programs_.Path());
  const std::string programs_link =
      CreateShortcut(target_, kShortcutGivenFolder, program_dir, "", "", "helvin");
  EXPECT_EQ(programs_link, programs_.Path() + "\\helvin.lnk");

  for (const auto& link : {desktop_link, programs_link}) {
    SCOPED_TRACE(link);
    ASSERT_TRUE(std::filesystem::exists(link));
    const ShellLinkFields fields = LoadShellLink(link);
    EXPECT_EQ(fields.target, target_);
    // No working folder was given, so it defaults to the target's folder with a trailing
    // backslash.
    EXPECT_EQ(fields.working_folder, "C:\\Helvin\\");
    EXPECT_EQ(fields.arguments, "");
    EXPECT_EQ(fields.description, "helvin");
  }
}

TEST_F(ShortcutsTest, SecondRunReplacesTheLink) {
  CreateShortcut("C:\\Old\\helvin.exe", kShortcutDesktop, "", "", "-old", "ancien");
  const std::string link =
      CreateShortcut(target_, kShortcutDesktop, "", "D:\\Travail", "/x", "Logiciel médical");
  const ShellLinkFields fields = LoadShellLink(link);
  EXPECT_EQ(fields.target, target_);
  EXPECT_EQ(fields.working_folder, "D:\\Travail");
  EXPECT_EQ(fields.arguments, "/x");
  EXPECT_EQ(fields.description, "Logiciel médical");
}

TEST_F(ShortcutsTest, MissingEntriesGiveNoLinkAndNoFailure) {
  // Deletes the entry for this test; the scope restores it afterwards.
  ScopedRegistryValue no_programs{HKEY_CURRENT_USER, kShellFolders, "Programs", std::monostate{}};
  EXPECT_EQ(GetProgramDir(), "");
  ScopedRegistryValue no_quick_launch{
      HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\GrpConv\\MapGroups",
      "Quick Launch", std::monostate{}};
  EXPECT_EQ(CreateShortcut(target_, kShortcutQuickLaunch, "", "", "", "helvin"), "");
  EXPECT_EQ(CreateShortcut(target_, 9, "", "", "", "helvin"), "");  // no such location
  EXPECT_TRUE(std::filesystem::is_empty(desktop_.Path()));
}

TEST_F(ShortcutsTest, SubFolderBelowTheDesktopOnlyWhenItExists) {
  const std::string missing = CreateShortcut(target_, kShortcutDesktop, "Helvin", "", "", "helvin");
  EXPECT_EQ(missing, desktop_.Path() + "\\Helvin\\helvin.lnk");  // tried, not written
  EXPECT_FALSE(std::filesystem::exists(missing));
  std::filesystem::create_directory(desktop_.Path() + "\\Helvin");
  EXPECT_TRUE(std::filesystem::exists(
      CreateShortcut(target_, kShortcutDesktop, "Helvin", "", "", "helvin")));
}

TEST_F(ShortcutsTest, FolderEntryThatIsNotTextRaises) {
  ScopedRegistryValue number{HKEY_CURRENT_USER, kShellFolders, "Desktop", DWORD{7}};
  // The Desktop entry holds a DWORD, and the call raises instead of treating it as missing.
  EXPECT_THROW(CreateShortcut(target_, kShortcutDesktop, "", "", "", "helvin"), ERegistryException);
}

}  // namespace
}  // namespace hv
