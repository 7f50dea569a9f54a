/*
 * ShortcutFileName replaces the last extension of the target's final component with .lnk, or
 * appends .lnk when there is none. ShortcutPath joins a folder, an optional sub-folder and that
 * name. ShortcutWorkingFolder keeps a given folder or falls back to the target's folder with its
 * trailing backslash, and is empty when the target has no folder.
 */
#include "installer/shortcut_paths.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

TEST(ShortcutPathsTest, LinkNameFromTarget) {
  EXPECT_EQ(ShortcutFileName("C:\\Helvin\\helvin.exe"), "helvin.lnk");
  EXPECT_EQ(ShortcutFileName("C:\\Helvin\\readme"), "readme.lnk");
  EXPECT_EQ(ShortcutFileName("C:\\v1.2\\tool"), "tool.lnk");  // a dot in a folder is no extension
  EXPECT_EQ(ShortcutFileName("C:\\a\\archive.tar.gz"), "archive.tar.lnk");
}

TEST(ShortcutPathsTest, SubFolderOnlyBelowSpecialFolders) {
  EXPECT_EQ(ShortcutPath("D:\\Desk", "", true, "C:\\H\\helvin.exe"), "D:\\Desk\\helvin.lnk");
  EXPECT_EQ(ShortcutPath("D:\\Desk", "Helvin", true, "C:\\H\\helvin.exe"),
            "D:\\Desk\\Helvin\\helvin.lnk");
  EXPECT_EQ(ShortcutPath("P:\\Programs", "P:\\Programs", false, "C:\\H\\helvin.exe"),
            "P:\\Programs\\helvin.lnk");
}

TEST(ShortcutPathsTest, WorkingFolderDefaultsToTheTargetsFolder) {
  EXPECT_EQ(ShortcutWorkingFolder("", "C:\\Helvin\\helvin.exe"), "C:\\Helvin\\");
  EXPECT_EQ(ShortcutWorkingFolder("E:\\Work", "C:\\Helvin\\helvin.exe"), "E:\\Work");
  EXPECT_EQ(ShortcutWorkingFolder("", "helvin.exe"), "");
}

}  // namespace
}  // namespace hv
