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

// Runs a shell command, returns all it writes to standard output, and fails the test when its exit
// status is not zero; if popen fails, it returns an empty string and records no failure.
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
  // 70000 bytes, each i * 7 modulo 251, so the data is neither text nor a single repeated byte.
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>(i * 7 % 251);
  testing::WriteFileText(folder.File("install.clf"), "Report\r\n\r\n\r\n");
  testing::WriteFileText(folder.File("data.bin"), binary);
  const std::string pack = folder.File("CompressFiles_20261213060509.tgz");
  TTGZWriter::WritePack(pack, "CompressFiles_20261213060509.tar",
                        {{folder.File("install.clf"), "install_20261213060509.clf"},
                         {folder.File("data.bin"), "data_20261213060509.bin"}});
  // The exit status of "gzip -t" is checked inside Output, which is why the result is not used
  // here.
  Output("gzip -t '" + pack + "'");
  // "gzip -lN" shows the name stored in the gzip header, which is the tar name passed to
  // WritePack.
  EXPECT_NE(Output("gzip -lN '" + pack + "'").find("CompressFiles_20261213060509.tar"),
            std::string::npos);
  EXPECT_EQ(Output("tar -tzf '" + pack + "'"),
            "install_20261213060509.clf\ndata_20261213060509.bin\n");
  // The files are extracted into a new "out" folder and compared with what was written.
  Output("mkdir '" + folder.File("out") + "' && tar -xzf '" + pack + "' -C '" + folder.File("out") +
         "'");
  EXPECT_EQ(testing::FileText(folder.File("out/install_20261213060509.clf")), "Report\r\n\r\n\r\n");
  // The comparison is done with == inside EXPECT_TRUE, so a failure does not print two 70000-byte
  // strings.
  EXPECT_TRUE(testing::FileText(folder.File("out/data_20261213060509.bin")) == binary);
}

// Sizes from 2^33 up no longer fit the eleven octal digits of the size field, so headers for them
// need another encoding that Python must also read.
TEST(PackOracle, PythonsTarfileReadsEverySizeAndTimeOfTheHeaders) {
  // No need for 8 GiB of data: tarfile reads a header alone, checksum
  // included, and says the size the member would have.
  const std::uint64_t sizes[] = {0,         1234, (1ull << 33) - 1, 1ull << 33, (9ull << 30) + 123,
                                 1ull << 62};
  const std::int64_t modified = 8589934592;  // the year 2242: the octal field is full too
  testing::ScratchFolder folder("hvtaroracle");
  std::string headers;
  std::string expected;
  for (const std::uint64_t size : sizes) {
    // The headers follow one another with no member data, and Python walks them in 512-byte steps.
    headers += TarHeader("member.bin", size, modified);
    expected += std::to_string(size) + " " + std::to_string(modified) + "\n";
  }
  testing::WriteFileText(folder.File("headers.tar"), headers);
  // Python prints "size mtime" for each header, checking each checksum as it goes, and the output
  // must match the expected lines in order.
  EXPECT_EQ(Output("/usr/bin/python3 -c 'import sys, tarfile\n"
                   "data = open(sys.argv[1], \"rb\").read()\n"
                   "for at in range(0, len(data), 512):\n"
                   "    info = tarfile.TarInfo.frombuf(data[at:at + 512], \"utf-8\", \"strict\")\n"
                   "    print(info.size, info.mtime)' '" +
                   folder.File("headers.tar") + "'"),
            expected);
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
  // "Palette" as the type shows that the PNG is read as an indexed image.
  EXPECT_EQ(Output("identify -format '%m %w %h %[type]' '" + folder.File("Screenshot.png") + "'"),
            "PNG 40 30 Palette");
  // The corner pixel is in the red frame and the centre pixel is white.
  EXPECT_EQ(Output("convert '" + folder.File("Screenshot.png") +
                   "' -format '%[pixel:p{0,0}] %[pixel:p{20,15}]' info:"),
            "srgb(255,0,0) srgb(255,255,255)");
}

}  // namespace
}  // namespace hv
