/*
 * Checks EncodePng and ReduceTo256Colours, with zlib as the judge through PngChunks and Inflate:
 * the order and fields of the chunks, IDAT splitting for big pictures, an exact palette for up to
 * 256 colours, close colours for more, and refusing an empty picture.
 */
#include "crashreport/delivery/png_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "tests/crashreport/delivery/pack_reader.h"

namespace hv {
namespace {

// Fills the picture with a fixed linear congruential sequence and uses the top byte of each state
// as the index, so indices cover 0 to 255 and compress poorly; entry i of the palette is red i.
IndexedImage Noise(int width, int height) {
  IndexedImage image;
  image.Width = width;
  image.Height = height;
  std::uint32_t state = 12345;
  for (int i = 0; i < width * height; ++i) {
    // The state wraps modulo 2^32 because it is unsigned.
    state = state * 1103515245u + 12345u;
    image.Indices.push_back(static_cast<std::uint8_t>(state >> 24));
  }
  for (int i = 0; i < 256; ++i)
    image.Palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), 0, 0};
  return image;
}

TEST(PngWriter, ChunksAreHeaderPaletteDataAndEndEachWithItsCrc) {
  IndexedImage image;
  image.Width = 3;
  image.Height = 2;
  image.Indices = {0, 1, 2, 2, 1, 0};
  image.Palette[1] = {255, 0, 0};
  image.Palette[2] = {0, 0, 255};
  const std::vector<testing::PngChunk> chunks = testing::PngChunks(EncodePng(image));
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].Type, "IHDR");
  // Width 3 and height 2 as big-endian 32-bit values, then bit depth 8, colour type 3, and
  // compression, filter and interlace all zero.
  EXPECT_EQ(chunks[0].Data, std::string("\0\0\0\x03\0\0\0\x02\x08\x03\0\0\0", 13))
      << "width, height, 8 bits, palette colour, deflate, no filter set, no interlace";
  EXPECT_EQ(chunks[1].Type, "PLTE");
  ASSERT_EQ(chunks[1].Data.size(), 768u) << "always 256 entries";
  // The first three entries: entry 0 left at its default, shown here as zeros, then red, then
  // blue.
  EXPECT_EQ(chunks[1].Data.substr(0, 9), std::string("\0\0\0\xFF\0\0\0\0\xFF", 9));
  EXPECT_EQ(chunks[2].Type, "IDAT");
  EXPECT_EQ(static_cast<unsigned char>(chunks[2].Data[1]), 0xDA) << "zlib header of level 9";
  // Each 3-pixel row is preceded by a filter byte of 0: 0 | 0 1 2, then 0 | 2 1 0.
  EXPECT_EQ(testing::Inflate(chunks[2].Data), std::string("\0\0\1\2\0\2\1\0", 8))
      << "filter type 0 per row";
  EXPECT_EQ(chunks[3].Type, "IEND");
  for (const auto& chunk : chunks) EXPECT_TRUE(chunk.CrcMatches) << chunk.Type;
}

TEST(PngWriter, LargePicturesSpreadOneStreamOverIdatChunksOfAtMost262143Bytes) {
  // 800 * 600 = 480000 index bytes, enough for more than one IDAT chunk.
  const IndexedImage image = Noise(800, 600);  // noise does not compress: ~480 KB
  const std::vector<testing::PngChunk> chunks = testing::PngChunks(EncodePng(image));
  std::string stream;
  std::vector<std::size_t> sizes;
  for (const auto& chunk : chunks) {
    EXPECT_TRUE(chunk.CrcMatches);
    if (chunk.Type != "IDAT") continue;
    sizes.push_back(chunk.Data.size());
    stream += chunk.Data;
  }
  // The stream is split into at least two chunks, and every chunk but the last is exactly the
  // maximum size.
  ASSERT_GE(sizes.size(), 2u);
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], kPngMaxIdatChunk);
  EXPECT_LE(sizes.back(), kPngMaxIdatChunk);
  const std::string rows = testing::Inflate(stream);
  // Each row inflates to one filter byte plus 800 indices, so 801 bytes.
  ASSERT_EQ(rows.size(), 600u * 801u);
  for (int y = 0; y < 600; ++y) {
    ASSERT_EQ(rows[static_cast<std::size_t>(y) * 801], '\0');
    ASSERT_EQ(0, std::memcmp(rows.data() + static_cast<std::size_t>(y) * 801 + 1,
                             image.Indices.data() + static_cast<std::size_t>(y) * 800, 800));
  }
}

TEST(PngWriter, AtMost256ColoursAreKeptExactly) {
  std::vector<std::uint32_t> pixels;
  // 256 different colours: red i, green 255 - i and blue i * 7 modulo 256, each fully opaque.
  for (std::uint32_t i = 0; i < 256; ++i)
    pixels.push_back(0xFF000000u | (i << 16) | ((255 - i) << 8) | (i * 7 % 256));
  pixels.insert(pixels.end(), pixels.begin(), pixels.end());
  // The 256 colours appear twice, 512 pixels in all, which is read as a 16 by 32 picture.
  const IndexedImage image = ReduceTo256Colours(pixels.data(), 16, 32);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const PaletteColour colour = image.Palette[image.Indices[i]];
    // Only red, green and blue are compared; the alpha byte is masked off.
    ASSERT_EQ((std::uint32_t{colour.Red} << 16) | (std::uint32_t{colour.Green} << 8) | colour.Blue,
              pixels[i] & 0xFFFFFF)
        << i;
  }
}

TEST(PngWriter, ManyColoursAreReducedToNearOnes) {
  // A smooth picture of 4096 colours: each pixel's entry stays close.
  std::vector<std::uint32_t> pixels;
  // 64 by 64 pixels with red x * 4, green y * 4 and blue (x + y) * 2, so 4096 different colours
  // that cannot all fit a 256-entry palette.
  for (std::uint32_t y = 0; y < 64; ++y) {
    for (std::uint32_t x = 0; x < 64; ++x)
      pixels.push_back((x * 4) << 16 | (y * 4) << 8 | ((x + y) * 2));
  }
  const IndexedImage image = ReduceTo256Colours(pixels.data(), 64, 64);
  // More than 128 of the 256 entries must be in use, so the picture is not squeezed into a few
  // colours.
  std::set<std::uint8_t> used(image.Indices.begin(), image.Indices.end());
  EXPECT_GT(used.size(), 128u) << "the palette is put to use";
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const PaletteColour colour = image.Palette[image.Indices[i]];
    // Each channel of a pixel's palette entry may differ from the source pixel by at most 40.
    EXPECT_LE(std::abs(int{colour.Red} - static_cast<int>(pixels[i] >> 16 & 0xFF)), 40) << i;
    EXPECT_LE(std::abs(int{colour.Green} - static_cast<int>(pixels[i] >> 8 & 0xFF)), 40) << i;
    EXPECT_LE(std::abs(int{colour.Blue} - static_cast<int>(pixels[i] & 0xFF)), 40) << i;
  }
}

TEST(PngWriter, AnEmptyPictureIsRefused) {
  IndexedImage image;
  // A default IndexedImage, with no size and no pixels, makes EncodePng throw invalid_argument.
  EXPECT_THROW(EncodePng(image), std::invalid_argument);
}

}  // namespace
}  // namespace hv
