#pragma once
// A picture reduced to a palette of at most 256 colours, one byte per pixel,
// rows from top to bottom: what the screenshot becomes before it is written
// as PNG.
#include <array>
#include <cstdint>
#include <vector>

namespace hv {

struct PaletteColour {
  std::uint8_t Red = 0, Green = 0, Blue = 0;
  bool operator==(const PaletteColour&) const = default;
};

struct IndexedImage {
  int Width = 0;
  int Height = 0;
  std::array<PaletteColour, 256> Palette{};
  std::vector<std::uint8_t> Indices;  // Width * Height entries
};

// Reduces pixels 0x00RRGGBB (the top byte is ignored): a picture of at most
// 256 colours keeps them exactly; any other is cut by median cut over its
// colours at 5 bits per channel, each entry the mean of the pixels it
// stands for.
IndexedImage ReduceTo256Colours(const std::uint32_t* pixels, int width, int height);

}  // namespace hv
