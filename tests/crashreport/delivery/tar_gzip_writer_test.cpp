#include "crashreport/delivery/tar_gzip_writer.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "tests/crashreport/delivery/pack_reader.h"
#include "tests/crashreport/fixture_file.h"
#include "tests/support/scratch_folder.h"

namespace hv {
namespace {

// Bytes of every value, in a length that is no multiple of 512.
std::string Varied(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + (i >> 8)) & 0xFF);
  return bytes;
}

TEST(TarGzipWriter, HeaderFieldsAreBlankPaddedOctalWithTheChecksum) {
  const std::string header = TarHeader("install.clf", 1234, 1700000000);
  ASSERT_EQ(header.size(), 512u);
  EXPECT_EQ(header.substr(0, 12), std::string("install.clf\0", 12));
  EXPECT_EQ(header.substr(100, 8), "      0 ") << "mode";
  EXPECT_EQ(header.substr(108, 8), "      0 ") << "owner";
  EXPECT_EQ(header.substr(116, 8), "      0 ") << "group";
  EXPECT_EQ(header.substr(124, 12), "       2322 ") << "size 1234";
  EXPECT_EQ(header.substr(136, 12), "14524770400 ") << "modification time";
  EXPECT_EQ(header[156], '0') << "type";
  EXPECT_EQ(header.substr(257, 8), "ustar   ");
  // The checksum: the bytes summed with its own field as 8 blanks, written
  // as 6 octal digits, a blank and a zero byte.
  unsigned sum = 0;
  for (std::size_t i = 0; i < 512; ++i)
    sum += i >= 148 && i < 156 ? ' ' : static_cast<unsigned char>(header[i]);
  char expected[8];
  std::snprintf(expected, sizeof expected, "%06o", sum);
  EXPECT_EQ(header.substr(148, 8), std::string(expected) + std::string(" \0", 2));
}

struct SizeFieldCase {
  std::uint64_t Size;
  std::string Field;  // the 12 bytes at 124
};

TEST(TarGzipWriter, SizesFromEightGibibytesTakeTheBinaryFormInsteadOfLosingDigits) {
  const SizeFieldCase cases[] = {
      {(1ull << 33) - 1, "77777777777 "},
      {1ull << 33, std::string("\x80\0\0\0\0\0\0\x02\0\0\0\0", 12)},
      {(9ull << 30) + 123, std::string("\x80\0\0\0\0\0\0\x02\x40\0\0\x7B", 12)},
      {~0ull, std::string("\x80\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12)},
  };
  for (const SizeFieldCase& c : cases) {
    const std::string header = TarHeader("big.bin", c.Size, 0);
    EXPECT_EQ(header.substr(124, 12), c.Field) << c.Size;
  }
}

TEST(TarGzipWriter, NamesAreCutAt100Bytes) {
  const std::string header = TarHeader(std::string(150, 'n'), 0, 0);
  EXPECT_EQ(header.substr(0, 100), std::string(100, 'n'));
  EXPECT_EQ(header[100], ' ');
}

TEST(TarGzipWriter, PackIsOneGzipMemberOfTheTarWithEveryFileByteForByte) {
  testing::ScratchFolder folder("hvpack");
  const std::vector<std::pair<std::string, std::string>> files = {
      {"empty.txt", ""}, {"block.bin", Varied(512)}, {"large.bin", Varied(300001)}};
  std::vector<PackMember> members;
  for (const auto& [name, bytes] : files) {
    testing::WriteFileText(folder.File(name), bytes);
    members.push_back({folder.File(name), "sent_" + name});
  }
  const std::string pack = folder.File("CompressFiles.tgz");
  TTGZWriter::WritePack(pack, "CompressFiles.tar", members);

  const std::string gzip = testing::FileText(pack);
  const std::string name_field("CompressFiles.tar\0", 18);
  EXPECT_EQ(gzip.substr(0, 10), std::string("\x1F\x8B\x08\x08\0\0\0\0\0\0", 10))
      << "magic, deflate, file name present, time 0, extra flags 0, system 0";
  EXPECT_EQ(gzip.substr(10, name_field.size()), name_field);
  const std::string tar = testing::GunzipBytes(gzip);
  EXPECT_EQ(tar.size() % 512, 0u);
  EXPECT_EQ(tar.substr(tar.size() - 512), std::string(512, '\0'))
      << "one zero block ends the archive";
  const std::vector<testing::TarMember> read = testing::TarMembers(tar);
  ASSERT_EQ(read.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(read[i].Name, "sent_" + files[i].first);
    EXPECT_TRUE(read[i].Data == files[i].second) << files[i].first;
  }
  // The modification time is the file's own.
  const std::int64_t modified = FileModifiedUnixTime(folder.File("large.bin")).value();
  EXPECT_EQ(std::stoll(tar.substr(512 * 3, 512).substr(136, 12), nullptr, 8), modified);
}

TEST(TarGzipWriter, AMissingFileFailsAndLeavesNoPartialPack) {
  testing::ScratchFolder folder("hvpack");
  testing::WriteFileText(folder.File("here.txt"), "here");
  const std::string pack = folder.File("CompressFiles.tgz");
  EXPECT_THROW(TTGZWriter::WritePack(
                   pack, "CompressFiles.tar",
                   {{folder.File("here.txt"), "here.txt"}, {folder.File("gone.txt"), "gone.txt"}}),
               ECrashPackError);
  EXPECT_FALSE(FileExists(pack));
}

}  // namespace
}  // namespace hv
