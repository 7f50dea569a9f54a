/*
 * Checks that InstallLocationFor appends one fixed sub-folder name to the chosen folder, adding a
 * backslash only when the folder does not already end in one, as a drive root does. Shares,
 * accented bytes and a path over 300 characters come back whole.
 */
#include "installer/install_location.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

struct LocationCase {
  const char* reason;
  const char* folder;
  const char* location;
};

TEST(InstallLocation, AddsHelvinInsideTheChosenFolder) {
  const LocationCase cases[] = {
      {"a drive root already ends in a backslash", "D:\\", "D:\\Helvin"},
      {"a folder gets the separator", "D:\\Apps", "D:\\Apps\\Helvin"},
      {"nested folders", "C:\\Program Files\\Clinique", "C:\\Program Files\\Clinique\\Helvin"},
      {"a network share", "\\\\serveur\\partage", "\\\\serveur\\partage\\Helvin"},
      {"accents are bytes like any other", "C:\\Données", "C:\\Données\\Helvin"},
  };
  for (const auto& c : cases) EXPECT_EQ(InstallLocationFor(c.folder), c.location) << c.reason;
}

TEST(InstallLocation, LongPathsStayWhole) {
  std::string folder = "C:\\" + std::string(200, 'x') + "\\" + std::string(100, 'y');
  EXPECT_EQ(InstallLocationFor(folder), folder + "\\Helvin")
      << "the list shortens for display only";
}

}  // namespace
}  // namespace hv
