// CRC-32 against zlib's on every length and alignment the folding paths and
// the byte path split differently.
#include "base/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

TEST(Crc32, CheckValue) {
  hv::Crc32 crc;
  crc.Update("123456789", 9);
  EXPECT_EQ(crc.Value(), 0xCBF43926u);
  EXPECT_EQ(hv::Crc32().Value(), 0u) << "the CRC of nothing";
}

TEST(Crc32, MatchesZlibForEveryLengthAndOffset) {
  std::string data(5000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>((i * 2654435761u) >> 13);
  for (std::size_t offset = 0; offset < 17; ++offset) {
    for (std::size_t length = 0; length + offset <= 700; ++length) {
      hv::Crc32 crc;
      crc.Update(data.data() + offset, length);
      const auto* bytes = reinterpret_cast<const Bytef*>(data.data() + offset);
      ASSERT_EQ(crc.Value(), crc32(0, bytes, static_cast<uInt>(length))) << offset << "+" << length;
    }
  }
}

// Long runs take the widest folding where the processor has it: several
// 256-byte steps, then 64-byte ones, then the byte path.
TEST(Crc32, MatchesZlibOnLongRuns) {
  std::string data(70000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>((i * 2246822519u) >> 11);
  for (const std::size_t length : {511u, 512u, 767u, 768u, 1000u, 1087u, 4159u, 32768u, 65599u}) {
    for (const std::size_t offset : {0u, 3u, 64u}) {
      hv::Crc32 crc;
      crc.Update(data.data() + offset, length);
      const auto* bytes = reinterpret_cast<const Bytef*>(data.data() + offset);
      ASSERT_EQ(crc.Value(), crc32(0, bytes, static_cast<uInt>(length))) << offset << "+" << length;
    }
  }
}

TEST(Crc32, PiecesAddUpToTheWhole) {
  std::string data(100000, 'q');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + (i >> 9));
  hv::Crc32 whole;
  whole.Update(data.data(), data.size());
  hv::Crc32 pieces;
  for (std::size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 % 4099 + 1)
    pieces.Update(data.data() + at, std::min(step, data.size() - at));
  EXPECT_EQ(pieces.Value(), whole.Value());
}

}  // namespace
