/*
 * Keeps a progress value held between 0 and the maximum and shows it as a whole percentage. Each
 * change rewrites the window text to that percentage and repaints. Paint splits the inside into a
 * filled bar and the rest, then writes the same text over both. The percentage comes from
 * GaugePercent, so the text and the painted bar always agree.
 */
#include "ui/gauge.h"

#include <algorithm>
#include <string>

#include "ui/gauge_percent.h"

TGauge::TGauge(TControl* parent, std::string name, TBounds bounds, TColor fore_color)
    : TControl(parent, std::move(name)), fore_color_(fore_color) {
  SetColor(clWhite);
  // Disabled, so the gauge takes no mouse or keyboard input; the text starts as "0%" to match the
  // starting progress of 0.
  CreateWindowHandle({nullptr, WS_VISIBLE | WS_DISABLED, 0, "0%", bounds});
}

void TGauge::SetMaxValue(std::int64_t maximum) {
  max_ = std::max<std::int64_t>(maximum, 0);
  progress_ = std::min(progress_, max_);
  Changed();
}

void TGauge::SetProgress(std::int64_t progress) {
  progress_ = std::clamp<std::int64_t>(progress, 0, max_);
  Changed();
}

int TGauge::PercentDone() const {
  return hv::ui::GaugePercent(progress_, max_);
}

void TGauge::Changed() {
  std::string text = std::to_string(PercentDone()) + "%";
  // The text is set only when the whole percentage changes, which spares a text update on each
  // small step; the repaint still happens every time.
  if (Caption() != text) SetCaption(text);
  Invalidate();
}

// The text is drawn twice, clipped: in the bar's colour over the empty part
// and in the background colour over the filled part, so it reads on both.
void TGauge::Paint(HDC dc, const RECT& client) {
  RECT inside = client;
  ::DrawEdge(dc, &inside, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  // E.g. an inside 200 pixels wide at 37% gives 200 * 37 / 100 = 74 filled pixels.
  int filled = static_cast<int>((inside.right - inside.left) *
                                static_cast<std::int64_t>(PercentDone()) / 100);
  RECT bar{inside.left, inside.top, inside.left + filled, inside.bottom};
  RECT rest{bar.right, inside.top, inside.right, inside.bottom};
  hv::win32::ScopedBrush fore(::CreateSolidBrush(ColorToRGB(fore_color_)));
  ::FillRect(dc, &bar, fore.get());
  ::FillRect(dc, &rest, BackgroundBrush());

  std::string text = std::to_string(PercentDone()) + "%";
  hv::win32::SelectedObject font(dc, FontHandle());
  ::SetBkMode(dc, TRANSPARENT);
  auto draw_clipped = [&](const RECT& clip, COLORREF color) {
    int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    ::SetTextColor(dc, color);
    RECT area = inside;
    ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &area,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::RestoreDC(dc, saved);
  };
  draw_clipped(rest, ColorToRGB(fore_color_));
  draw_clipped(bar, ColorToRGB(Color()));
}
