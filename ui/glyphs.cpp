/*
 * Draws the program's pictures with GDI at run time. Glyphs and the program icon are drawn on a
 * Canvas, a square bitmap first filled with magenta. Whatever stays magenta becomes transparent: a
 * masked image-list add does this for glyphs, and a hand-built monochrome mask does it for the
 * icon. Finish must come before the bitmap is handed on. The heart and the folder are drawn
 * straight onto the caller's DC.
 */
#include "ui/glyphs.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace hv::ui {
namespace {

// None of the drawing colours here is this one, so only pixels left untouched match it.
constexpr COLORREF kMask = RGB(255, 0, 255);

// A 32-bit top-down bitmap to draw on with GDI and read back pixel by pixel.
class Canvas {
 public:
  explicit Canvas(int size) : size_(size) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    // A negative height makes the rows top-down, so bits_[y * size + x] is the pixel at column x
    // of row y counted from the top.
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap_.reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS,
                                     reinterpret_cast<void**>(&bits_), nullptr, 0));
    selection_.emplace(dc_.get(), bitmap_.get());
    RECT all{0, 0, size, size};
    win32::ScopedBrush mask(::CreateSolidBrush(kMask));
    ::FillRect(dc_.get(), &all, mask.get());
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_.get(); }
  // Ends the drawing: a bitmap still selected into a device context cannot
  // be copied into an image list or an icon.
  const win32::ScopedBitmap& Finish() {
    selection_.reset();
    ::GdiFlush();
    return bitmap_;
  }
  bool IsMask(int x, int y) const {
    // The top byte of a 32-bit pixel is not part of the colour, so only the low 24 bits are
    // compared.
    std::uint32_t pixel = bits_[y * size_ + x] & 0xFFFFFF;
    return pixel == 0xFF00FF;
  }
  void Clear(int x, int y) { bits_[y * size_ + x] = 0; }

 private:
  int size_;
  win32::MemoryDC dc_;
  win32::ScopedBitmap bitmap_;
  std::uint32_t* bits_ = nullptr;
  // Declared last so it is destroyed first, taking the bitmap out of the DC before the bitmap and
  // the DC themselves go.
  std::optional<win32::SelectedObject> selection_;
};

void FillPolygon(HDC dc, const std::vector<POINT>& points, COLORREF fill, COLORREF edge) {
  win32::ScopedBrush brush(::CreateSolidBrush(fill));
  win32::ScopedPen pen(::CreatePen(PS_SOLID, 1, edge));
  win32::SelectedObject b(dc, brush.get());
  win32::SelectedObject p(dc, pen.get());
  ::Polygon(dc, points.data(), static_cast<int>(points.size()));
}

void FillRoundRect(HDC dc, RECT r, int radius, COLORREF fill, COLORREF edge) {
  win32::ScopedBrush brush(::CreateSolidBrush(fill));
  win32::ScopedPen pen(::CreatePen(PS_SOLID, 1, edge));
  win32::SelectedObject b(dc, brush.get());
  win32::SelectedObject p(dc, pen.get());
  ::RoundRect(dc, r.left, r.top, r.right, r.bottom, radius, radius);
}

void ThickLine(HDC dc, const std::vector<POINT>& points, int width, COLORREF color) {
  LOGBRUSH brush{BS_SOLID, color, 0};
  // Round caps and joins give the thick check mark and cross rounded ends.
  win32::ScopedPen pen(::ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                                      static_cast<DWORD>(width), &brush, 0, nullptr));
  win32::SelectedObject p(dc, pen.get());
  ::Polyline(dc, points.data(), static_cast<int>(points.size()));
}

void DrawGlyph(HDC dc, Glyph glyph) {
  const COLORREF blue = RGB(40, 90, 160), dark_blue = RGB(20, 55, 110);
  const COLORREF green = RGB(40, 150, 60), red = RGB(200, 40, 40);
  switch (glyph) {
    // Coordinates lie in a 16 x 16 cell: the tip is at (2, 8) and the shaft runs from x 8 to 14;
    // kNext mirrors it.
    case Glyph::kPrevious:
      FillPolygon(dc, {{2, 8}, {8, 2}, {8, 5}, {14, 5}, {14, 11}, {8, 11}, {8, 14}}, blue,
                  dark_blue);
      break;
    case Glyph::kNext:
      FillPolygon(dc, {{14, 8}, {8, 2}, {8, 5}, {2, 5}, {2, 11}, {8, 11}, {8, 14}}, blue,
                  dark_blue);
      break;
    case Glyph::kProceed:
    case Glyph::kYes:
    case Glyph::kOk: ThickLine(dc, {{3, 8}, {6, 12}, {13, 4}}, 3, green); break;
    case Glyph::kAbandon:
    case Glyph::kNo:
      ThickLine(dc, {{4, 4}, {12, 12}}, 3, red);
      ThickLine(dc, {{12, 4}, {4, 12}}, 3, red);
      break;
  }
}

}  // namespace

win32::ScopedImageList CreateGlyph(Glyph glyph) {
  Canvas canvas(16);
  DrawGlyph(canvas.dc(), glyph);
  win32::ScopedImageList list(ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 0));
  // ImageList_AddMasked makes the magenta pixels transparent; if the list could not be created,
  // the empty list is returned.
  if (list) ImageList_AddMasked(list.get(), canvas.Finish().get(), kMask);
  return list;
}

win32::ScopedIcon CreateProgramIcon(int size) {
  Canvas canvas(size);
  HDC dc = canvas.dc();
  // For size 32: edge is 2, so the tile runs from 2 to 30 with a corner radius of 8. Arm 4, middle
  // 16 and reach 10 give a cross 8 pixels thick and 20 long, from 6 to 26.
  int edge = size / 16;
  FillRoundRect(dc, {edge, edge, size - edge, size - edge}, size / 4, RGB(58, 110, 165),
                RGB(30, 70, 120));
  int arm = size / 7;
  int middle = size / 2;
  int reach = size * 5 / 16;
  win32::ScopedBrush white(::CreateSolidBrush(RGB(255, 255, 255)));
  RECT vertical{middle - arm, middle - reach, middle + arm, middle + reach};
  RECT horizontal{middle - reach, middle - arm, middle + reach, middle + arm};
  ::FillRect(dc, &vertical, white.get());
  ::FillRect(dc, &horizontal, white.get());

  canvas.Finish();
  // Monochrome mask: set where the mask colour shows through; the colour
  // image is black there, as icons need.
  std::vector<BYTE> mask_bits(static_cast<size_t>(((size + 15) / 16) * 2 * size), 0);
  // Rows of a monochrome bitmap are padded to 16 bits: size 20 needs 3 bytes of bits per row but
  // gets 4, and size 32 gets exactly 4.
  int stride = ((size + 15) / 16) * 2;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (canvas.IsMask(x, y)) {
        // The leftmost pixel of each byte is its highest bit, so x = 10 sets bit 0x20 of byte 1.
        mask_bits[static_cast<size_t>(y * stride + x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
        canvas.Clear(x, y);
      }
  win32::ScopedBitmap mask(::CreateBitmap(size, size, 1, 1, mask_bits.data()));
  const win32::ScopedBitmap& color = canvas.Finish();
  ICONINFO info{TRUE, 0, 0, mask.get(), color.get()};
  return win32::ScopedIcon(::CreateIconIndirect(&info));
}

void DrawHeartbeat(HDC dc, int left, int top, int size) {
  // Two circles and a triangle make the heart; the pulse crosses it.
  int r = size / 4;
  win32::ScopedBrush red(::CreateSolidBrush(RGB(200, 45, 55)));
  win32::ScopedPen edge(::CreatePen(PS_SOLID, 1, RGB(150, 25, 35)));
  {
    win32::SelectedObject b(dc, red.get());
    win32::SelectedObject p(dc, edge.get());
    ::Ellipse(dc, left + size / 8, top + size / 8, left + size / 8 + 2 * r + 1,
              top + size / 8 + 2 * r + 1);
    ::Ellipse(dc, left + size / 2 - 1, top + size / 8, left + size / 2 + 2 * r,
              top + size / 8 + 2 * r + 1);
    POINT triangle[] = {{left + size / 8 + 1, top + size / 8 + r + 3},
                        {left + size - size / 8 - 1, top + size / 8 + r + 3},
                        {left + size / 2, top + size - size / 8}};
    ::Polygon(dc, triangle, 3);
  }
  // The pulse is a flat line across the middle with one spike: up a quarter of the size, down a
  // fifth, up a tenth, then flat again to the right edge.
  int base = top + size / 2;
  ThickLine(dc,
            {{left, base},
             {left + size * 3 / 10, base},
             {left + size * 4 / 10, base - size / 4},
             {left + size * 5 / 10, base + size / 5},
             {left + size * 6 / 10, base - size / 10},
             {left + size * 7 / 10, base},
             {left + size, base}},
            2, RGB(255, 255, 255));
}

void DrawFolderGlyph(HDC dc, int left, int top, bool open) {
  const COLORREF body = RGB(240, 200, 80), edge = RGB(170, 130, 30), front = RGB(250, 220, 120);
  FillPolygon(dc,
              {{left + 1, top + 3},
               {left + 6, top + 3},
               {left + 7, top + 4},
               {left + 14, top + 4},
               {left + 14, top + 13},
               {left + 1, top + 13}},
              body, edge);
  if (open) {
    FillPolygon(
        dc,
        {{left + 1, top + 13}, {left + 4, top + 7}, {left + 16, top + 7}, {left + 13, top + 13}},
        front, edge);
  }
}

}  // namespace hv::ui
