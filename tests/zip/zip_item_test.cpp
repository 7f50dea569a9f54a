// What a member's stored attribute word gives the extracted file: the DOS
// bits alone. (Wine drops the other bits itself; Windows keeps some of the
// low word's, such as temporary, offline and not indexed.)
#include "transfer/zip/zip_item.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct AttributeRow {
  const char* name;
  std::uint32_t stored;
  std::uint8_t dos;
};

void PrintTo(const AttributeRow& row, std::ostream* os) {
  *os << row.name;
}

class DosAttributes : public testing::TestWithParam<AttributeRow> {};

TEST_P(DosAttributes, AreTheLowFlagsOnly) {
  TArcZipDirectoryFileHeader header;
  header.external_file_attributes = GetParam().stored;
  EXPECT_EQ(TArcZipItem(header).DosAttributes(), GetParam().dos);
}

INSTANTIATE_TEST_SUITE_P(
    ZipItem, DosAttributes,
    testing::Values(AttributeRow{"ReadOnly", 0x00000001, 0x01},
                    AttributeRow{"HiddenSystemArchive", 0x00000026, 0x26},
                    AttributeRow{"UnixModeWithReadOnly", 0x81A40001, 0x01},
                    AttributeRow{"UnixModeAlone", 0x81ED0000, 0x00},
                    AttributeRow{"DirectoryBitOnAFile", 0x41ED0010, 0x00},
                    AttributeRow{"TemporaryOfflineNotIndexed", 0x00003121, 0x21}),
    [](const testing::TestParamInfo<AttributeRow>& row) { return std::string(row.param.name); });

}  // namespace
