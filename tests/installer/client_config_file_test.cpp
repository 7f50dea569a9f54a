/*
 * Writes the client configuration file to disk through WriteClientConfig. It checks three things:
 * the file lands as ravel.ini in the given folder with CR LF endings, a second write replaces the
 * whole file, and a folder that does not exist raises EFCreateError.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/stream_errors.h"
#include "installer/client_config.h"
#include "tests/installer/test_registry.h"
#include "tests/support/scratch_folder.h"

namespace hv {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ClientConfigFileTest, WrittenByteForByteAndReplacedWhole) {
  // The folder name holds a blank and an accented letter, so the written path must carry such
  // names through.
  testing::ScratchFolder folder("hv ravel é");
  ClientConfigSettings settings{true, "  SRV01  ", "d:\\helvin\\ravel.ib", "POSTE", folder.Path()};
  WriteClientConfig(settings);
  settings.server_text = "S";
  settings.database_text = "";
  WriteClientConfig(settings);  // a shorter second run: nothing of the first survives
  EXPECT_EQ(ReadFile(folder.Path() + "\\ravel.ini"),
            "S\r\n" + folder.Path() + "\\ravel.ib\r\nSERVEUR=S\r\nDATABASE=\r\n");
}

TEST(ClientConfigFileTest, MissingFolderRaises) {
  ClientConfigSettings settings{true, "S", "D", "C", "C:\\no such folder\\at all"};
  EXPECT_THROW(WriteClientConfig(settings), EFCreateError);
}

}  // namespace
}  // namespace hv
