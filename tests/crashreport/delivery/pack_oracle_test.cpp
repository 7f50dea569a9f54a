// Debian's tar, gzip and ImageMagick read what the delivery writes, as the
// people who receive the reports will.
#include <gtest/gtest.h>

#include <cstdio>

#include "crashreport/delivery/png_writer.h"
#include "crashreport/delivery/tar_gzip_writer.h"
#include "tests/crashreport/delivery/pack_reader.h"
#include "tests/crashreport/fixture_file.h"
#include "tests/support/scratch_folder.h"

namespace hv {
namespace {

std::string Output(const std::string& command) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, read);
  EXPECT_EQ(pclose(pipe), 0) << command << "\n" << out;
  return out;
}

TEST(PackOracle, DebiansGzipAndTarOpenThePackAndGiveTheFilesBack) {
  testing::ScratchFolder folder("hvpackoracle");
  std::string binary;
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>(i * 7 % 251);
  testing::WriteFileText(folder.File("install.clf"), "Report\r\n\r\n\r\n");
  testing::WriteFileText(folder.File("data.bin"), binary);
  const std::string pack = folder.File("CompressFiles_20261213060509.tgz");
  TTGZWriter::WritePack(pack, "CompressFiles_20261213060509.tar",
                        {{folder.File("install.clf"), "install_20261213060509.clf"},
                         {folder.File("data.bin"), "data_20261213060509.bin"}});
  Output("gzip -t '" + pack + "'");
  EXPECT_NE(Output("gzip -lN '" + pack + "'").find("CompressFiles_20261213060509.tar"),
            std::string::npos);
  EXPECT_EQ(Output("tar -tzf '" + pack + "'"),
            "install_20261213060509.clf\ndata_20261213060509.bin\n");
  Output("mkdir '" + folder.File("out") + "' && tar -xzf '" + pack + "' -C '" + folder.File("out") +
         "'");
  EXPECT_EQ(testing::FileText(folder.File("out/install_20261213060509.clf")), "Report\r\n\r\n\r\n");
  EXPECT_TRUE(testing::FileText(folder.File("out/data_20261213060509.bin")) == binary);
}

TEST(PackOracle, ImageMagickReadsThePngWithItsPaletteAndPixels) {
  testing::ScratchFolder folder("hvpngoracle");
  IndexedImage image;
  image.Width = 40;
  image.Height = 30;
  image.Palette[0] = {255, 255, 255};
  image.Palette[1] = {255, 0, 0};
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x)
      image.Indices.push_back(x < 2 || y < 2 || x >= 38 || y >= 28 ? 1 : 0);
  }
  testing::WriteFileText(folder.File("Screenshot.png"), EncodePng(image));
  EXPECT_EQ(Output("identify -format '%m %w %h %[type]' '" + folder.File("Screenshot.png") + "'"),
            "PNG 40 30 Palette");
  EXPECT_EQ(Output("convert '" + folder.File("Screenshot.png") +
                   "' -format '%[pixel:p{0,0}] %[pixel:p{20,15}]' info:"),
            "srgb(255,0,0) srgb(255,255,255)");
}

}  // namespace
}  // namespace hv
