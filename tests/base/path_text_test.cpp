/*
 * Tests how a path splits into three parts: the folder, kept with its last separator or drive
 * colon, the file name, and the extension from the last dot of the name. Both kinds of slash count
 * as separators.
 */
#include "base/path_text.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

TEST(PathTextTest, PartsOfAPath) {
  // Each row is a path with its expected folder, name and extension, and the reason shown on
  // failure.
  struct Row {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
    const char* why;
  } rows[] = {
      {"C:\\Helvin\\helvin.exe", "C:\\Helvin\\", "helvin.exe", ".exe", "a full path"},
      {"C:/Helvin/LISEZMOI.txt", "C:/Helvin/", "LISEZMOI.txt", ".txt",
       "forward slashes separate too"},
      {"D:setup.clf", "D:", "setup.clf", ".clf", "a drive's colon ends the folder"},
      {"helvin.exe", "", "helvin.exe", ".exe", "no folder"},
      {"C:\\v1.2\\tool", "C:\\v1.2\\", "tool", "", "a dot in a folder is no extension"},
      {"C:\\a\\archive.tar.gz", "C:\\a\\", "archive.tar.gz", ".gz",
       "the last dot starts the extension"},
      {"C:\\Helvin\\", "C:\\Helvin\\", "", "", "a folder alone"},
      {"", "", "", "", "nothing"},
  };
  for (const auto& row : rows) {
    const std::string path = row.path;
    EXPECT_EQ(FolderPart(path), row.folder) << row.why;
    EXPECT_EQ(FileNamePart(path), row.name) << row.why;
    // ExtensionStart is an index into the path. With no extension it must equal the path's length,
    // so that substr gives an empty string instead of throwing.
    EXPECT_EQ(path.substr(ExtensionStart(path)), row.extension) << row.why;
  }
}

}  // namespace
}  // namespace hv
