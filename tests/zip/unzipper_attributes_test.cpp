// Which attribute bits of a member reach the extracted file on Windows: the
// DOS bits only, never the creating host's high word (Unix modes) nor the
// other bits of the low word.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "tests/zip/unzipper_test_support.h"
#include "tests/zip/zip_test_support.h"

namespace {

struct AttributeRow {
  const char* name;
  std::uint32_t stored;
  DWORD expected;
};

void PrintTo(const AttributeRow& row, std::ostream* os) {
  *os << row.name;
}

class ExtractedAttributes : public testing::TestWithParam<AttributeRow> {};

TEST_P(ExtractedAttributes, AreTheDosBitsOnly) {
  const AttributeRow& row = GetParam();
  zt::MemberRecipe member = zt::StoredMember("attr.txt", "a");
  member.external_attributes = row.stored;
  hv::testing::ScratchFolder scratch;
  zt::WriteFileBytes(scratch.File("attr.zip"), zt::BuildZip({member}));
  std::filesystem::create_directory(scratch.File("base"));
  EXPECT_TRUE(zt::Extract(scratch.File("attr.zip"), scratch.File("base")).failures.empty());
  const std::string file = scratch.File("base/attr.txt");
  // Wine reports every regular file with the archive bit, set or not.
  constexpr DWORD kArchiveOrNormal = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;
  EXPECT_EQ(GetFileAttributesA(file.c_str()) & ~kArchiveOrNormal, row.expected & ~kArchiveOrNormal);
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that the folder can go
}

INSTANTIATE_TEST_SUITE_P(
    Unzipper, ExtractedAttributes,
    testing::Values(AttributeRow{"ReadOnly", 0x00000001, FILE_ATTRIBUTE_READONLY},
                    AttributeRow{
                        "HiddenSystemArchive", 0x00000026,
                        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
                    AttributeRow{"UnixModeWithReadOnly", 0x81A40001, FILE_ATTRIBUTE_READONLY},
                    AttributeRow{"UnixModeAlone", 0x81ED0000, FILE_ATTRIBUTE_NORMAL},
                    AttributeRow{"DirectoryBitOnAFile", 0x41ED0010, FILE_ATTRIBUTE_NORMAL},
                    AttributeRow{"OtherLowWordBits", 0x00003121,
                                 FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE}),
    [](const testing::TestParamInfo<AttributeRow>& row) { return std::string(row.param.name); });

}  // namespace
