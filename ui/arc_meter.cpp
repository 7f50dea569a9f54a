/*
 * Draws the percentage kept by hv::ProgressMeter as a window. ProgressChanged repaints at once.
 * Paint fills the background, asks ArcMeterBlocks where the blocks go and draws an optional
 * border.
 */
#include "ui/arc_meter.h"

#include <string>

#include "ui/application.h"

TArcMeter::TArcMeter(TControl* parent, std::string name, int left, int top)
    : TControl(parent, std::move(name)) {
  SetColor(clBtnFace);
  // WS_DISABLED keeps the meter from taking mouse or keyboard input.
  CreateWindowHandle({nullptr, WS_VISIBLE | WS_DISABLED, 0, "0%", {left, top, 150, 16}});
}

void TArcMeter::SetOrientation(TMeterOrientation orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  TBounds b = Bounds();
  SetBounds({b.left, b.top, b.height, b.width});
  Invalidate();
}

void TArcMeter::SetUsedColor(TColor color) {
  used_color_ = color;
  Invalidate();
}

void TArcMeter::SetUnusedColor(TColor color) {
  SetColor(color);
}

void TArcMeter::SetBorderStyle(TBorderStyle style) {
  border_style_ = style;
  Invalidate();
}

void TArcMeter::SetCtl3D(bool ctl3d) {
  ctl3d_ = ctl3d;
  Invalidate();
}

void TArcMeter::ProgressChanged() {
  SetCaption(std::to_string(Percent()) + "%");
  Repaint();
  // Pumping messages lets the new frame show during long work, and it also runs any other queued
  // input before returning.
  Application.ProcessMessages();
}

void TArcMeter::Paint(HDC dc, const RECT& client) {
  ::FillRect(dc, &client, BackgroundBrush());
  hv::win32::ScopedBrush used(::CreateSolidBrush(ColorToRGB(used_color_)));
  auto orientation = orientation_ == TMeterOrientation::moHorizontal
                         ? hv::ui::MeterOrientation::kHorizontal
                         : hv::ui::MeterOrientation::kVertical;
  // For a 150 x 16 client at 45 percent, four 14-pixel blocks start at x 1, 17, 33 and 49.
  for (const auto& block :
       hv::ui::ArcMeterBlocks(orientation, client.right, client.bottom, Percent())) {
    RECT area{block.left, block.top, block.right, block.bottom};
    ::FillRect(dc, &area, used.get());
  }
  if (border_style_ != TBorderStyle::bsSingle) return;
  // With Ctl3D, the shadow on top and left and the highlight on bottom and right give a sunken
  // edge; without it, both are black.
  COLORREF top_left = ctl3d_ ? ::GetSysColor(COLOR_BTNSHADOW) : RGB(0, 0, 0);
  COLORREF bottom_right = ctl3d_ ? ::GetSysColor(COLOR_BTNHIGHLIGHT) : RGB(0, 0, 0);
  hv::win32::ScopedPen dark(::CreatePen(PS_SOLID, 1, top_left));
  hv::win32::ScopedPen light(::CreatePen(PS_SOLID, 1, bottom_right));
  int right = client.right - 1;
  int bottom = client.bottom - 1;
  {
    hv::win32::SelectedObject pen(dc, dark.get());
    ::MoveToEx(dc, 0, bottom, nullptr);
    ::LineTo(dc, 0, 0);
    ::LineTo(dc, right, 0);
  }
  hv::win32::SelectedObject pen(dc, light.get());
  ::MoveToEx(dc, right, 0, nullptr);
  ::LineTo(dc, right, bottom);
  ::LineTo(dc, -1, bottom);
}
