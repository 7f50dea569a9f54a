/*
 * Turns 0x00RRGGBB pixels into a palette picture. ReduceTo256Colours scans for distinct colours
 * and stops at the 257th. With 256 or fewer, ExactPalette gives each colour the index of its first
 * appearance. Otherwise MedianCut sorts the pixels into 32768 cells of 5 bits per channel and
 * splits boxes of cells until there are 256 boxes or none can be split. Each box then gets the
 * rounded mean of its pixels, and every pixel takes the index of its cell's box.
 */
#include "crashreport/delivery/indexed_image.h"

#include <algorithm>
#include <unordered_map>

namespace hv {
namespace {

constexpr std::uint32_t kRgbMask = 0x00FFFFFF;

PaletteColour ColourOf(std::uint32_t pixel) {
  return PaletteColour{static_cast<std::uint8_t>(pixel >> 16),
                       static_cast<std::uint8_t>(pixel >> 8), static_cast<std::uint8_t>(pixel)};
}

// 5 bits per channel: red in bits 10..14, green 5..9, blue 0..4.
unsigned Key15(std::uint32_t pixel) {
  // Takes the top 5 bits of each channel. For example, 0x00FF8040 gives red 31, green 16 and blue
  // 8, so the key is 31*1024 + 16*32 + 8 = 32264.
  return ((pixel >> 9) & 0x7C00) | ((pixel >> 6) & 0x03E0) | ((pixel >> 3) & 0x001F);
}

unsigned Channel(unsigned key, int channel) {
  // Channel 0 is red (shift 10), 1 is green (shift 5) and 2 is blue (shift 0); the result is
  // 0..31.
  return (key >> (10 - 5 * channel)) & 31;
}

// One 5-bit cell of the colour space with the pixels that fall in it.
struct Cell {
  unsigned Key = 0;
  std::uint64_t Count = 0;
  // Full 8-bit channel sums, so a palette entry is the true mean of its pixels and not a 5-bit
  // value.
  std::uint64_t Sum[3] = {0, 0, 0};
};

// Cells [Begin, End) of the cell list.
struct Box {
  // The sorts below reorder cells only inside one box's range, so the boxes' ranges stay disjoint
  // and together cover every occupied cell.
  std::size_t Begin = 0, End = 0;
  std::uint64_t Count = 0;
  int WidestChannel = 0;
  unsigned Range = 0;  // extent along the widest channel
};

Box MeasureBox(const std::vector<Cell>& cells, std::size_t begin, std::size_t end) {
  Box box{begin, end, 0, 0, 0};
  unsigned low[3] = {31, 31, 31}, high[3] = {0, 0, 0};
  for (std::size_t i = begin; i < end; ++i) {
    box.Count += cells[i].Count;
    for (int c = 0; c < 3; ++c) {
      low[c] = std::min(low[c], Channel(cells[i].Key, c));
      high[c] = std::max(high[c], Channel(cells[i].Key, c));
    }
  }
  for (int c = 0; c < 3; ++c) {
    // c == 0 seeds the result; later channels replace it only when strictly wider, so ties go to
    // red, then green.
    if (c == 0 || high[c] - low[c] > box.Range) {
      box.Range = high[c] - low[c];
      box.WidestChannel = c;
    }
  }
  return box;
}

IndexedImage ExactPalette(const std::uint32_t* pixels, std::size_t count,
                          const std::unordered_map<std::uint32_t, std::uint8_t>& colours) {
  IndexedImage image;
  // Indices run 0..n-1 in first-seen order, and entries past n stay black.
  for (const auto& [rgb, index] : colours) image.Palette[index] = ColourOf(rgb);
  image.Indices.resize(count);
  // at() finds every pixel here, because this path is taken only when the scan covered every
  // pixel.
  for (std::size_t i = 0; i < count; ++i) image.Indices[i] = colours.at(pixels[i] & kRgbMask);
  return image;
}

IndexedImage MedianCut(const std::uint32_t* pixels, std::size_t count) {
  std::vector<Cell> cells(32768);
  for (unsigned key = 0; key < cells.size(); ++key) cells[key].Key = key;
  for (std::size_t i = 0; i < count; ++i) {
    Cell& cell = cells[Key15(pixels[i])];
    ++cell.Count;
    cell.Sum[0] += (pixels[i] >> 16) & 0xFF;
    cell.Sum[1] += (pixels[i] >> 8) & 0xFF;
    cell.Sum[2] += pixels[i] & 0xFF;
  }
  // The key stays inside each cell, so erasing the empty cells loses no position; boxes then span
  // occupied cells only.
  std::erase_if(cells, [](const Cell& cell) { return cell.Count == 0; });

  std::vector<Box> boxes{MeasureBox(cells, 0, cells.size())};
  while (boxes.size() < 256) {
    // The box that spreads most pixels over the widest range is cut next.
    auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
      // A box of 1000 pixels over a range of 4 (4000) is cut before one of 100 pixels over a range
      // of 31 (3100).
      return a.Count * a.Range < b.Count * b.Range;
    });
    // Every box holds pixels, so a largest product of 0 means every range is 0 and no box can be
    // split.
    if (widest->Range == 0) break;
    // A copy, because *widest is overwritten below before box.End is read.
    const Box box = *widest;
    const int channel = box.WidestChannel;
    const auto begin = cells.begin() + static_cast<std::ptrdiff_t>(box.Begin);
    const auto end = cells.begin() + static_cast<std::ptrdiff_t>(box.End);
    std::sort(begin, end, [channel](const Cell& a, const Cell& b) {
      return Channel(a.Key, channel) < Channel(b.Key, channel);
    });
    // The cut falls at the median pixel, leaving at least one cell each side.
    std::uint64_t seen = 0;
    std::size_t cut = box.Begin + 1;
    // Stopping at End - 1 keeps cut within [Begin + 1, End - 1]. Cell counts 5,1,1,3 (10 pixels)
    // cut after the first cell, since 5 * 2 >= 10.
    for (std::size_t i = box.Begin; i + 1 < box.End; ++i) {
      seen += cells[i].Count;
      cut = i + 1;
      if (seen * 2 >= box.Count) break;
    }
    *widest = MeasureBox(cells, box.Begin, cut);
    boxes.push_back(MeasureBox(cells, cut, box.End));
  }

  IndexedImage image;
  // Only keys of the picture's pixels are looked up later, and each of them gets its box's index
  // below.
  std::vector<std::uint8_t> index_of_key(32768, 0);
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    std::uint64_t sum[3] = {0, 0, 0};
    for (std::size_t i = boxes[b].Begin; i < boxes[b].End; ++i) {
      for (int c = 0; c < 3; ++c) sum[c] += cells[i].Sum[c];
      index_of_key[cells[i].Key] = static_cast<std::uint8_t>(b);
    }
    const std::uint64_t n = boxes[b].Count;
    // Rounded mean: a sum of 5 over 2 pixels gives (5 + 1) / 2 = 3. n is never 0, because each box
    // holds an occupied cell.
    image.Palette[b] = PaletteColour{static_cast<std::uint8_t>((sum[0] + n / 2) / n),
                                     static_cast<std::uint8_t>((sum[1] + n / 2) / n),
                                     static_cast<std::uint8_t>((sum[2] + n / 2) / n)};
  }
  image.Indices.resize(count);
  for (std::size_t i = 0; i < count; ++i) image.Indices[i] = index_of_key[Key15(pixels[i])];
  return image;
}

}  // namespace

IndexedImage ReduceTo256Colours(const std::uint32_t* pixels, int width, int height) {
  const std::size_t count =
      static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
  std::unordered_map<std::uint32_t, std::uint8_t> colours;
  bool few = true;
  for (std::size_t i = 0; i < count && few; ++i) {
    const std::uint32_t rgb = pixels[i] & kRgbMask;
    if (colours.contains(rgb)) continue;
    // A new colour when 256 are already known is the 257th, so median cut is needed.
    if (colours.size() == 256) {
      few = false;
    } else {
      colours.emplace(rgb, static_cast<std::uint8_t>(colours.size()));
    }
  }
  IndexedImage image = few ? ExactPalette(pixels, count, colours) : MedianCut(pixels, count);
  image.Width = width;
  image.Height = height;
  return image;
}

}  // namespace hv
