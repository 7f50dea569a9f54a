#pragma once
// Where the error dialog's controls go in its client area, and the client
// sizes it may take. The window measures its texts with the fonts it shows
// them in; from those measures alone these rules place every control, so
// that none leaves the client area, none overlaps another and no text is
// cut at any size they allow.
#include <functional>

#include "crashreport/dialog/dialog_rules.h"

namespace hv {

// The bitmap CL_ERROR, square, at the client area's top left.
inline constexpr int kErrorSignSize = 32;

// The tab area's least height: the tab strip, the page's header and a few
// lines of its content.
inline constexpr int kMinimumTabsHeight = 120;

struct DialogMeasures {
  bool Detailed = false;
  // The buttons beside OK that the dialog shows.
  bool TerminateButton = false;
  bool DetailsButton = false;
  int ButtonWidth = kMinimumButtonWidth;
  BottomArea Bottom;
  // The height of the text above the buttons (the message in the compact
  // form, the introduction in the detailed one) wrapped at a width.
  std::function<int(int width)> MessageHeight;
  // The check boxes as wide as their texts and box need, the link as its
  // text; the height of one line of the boxes' text.
  int SendBoxWidth = 0;
  int ScreenshotBoxWidth = 0;
  int CopyBoxWidth = 0;
  int CheckTextHeight = 0;
  int LinkWidth = 0;
  int LinkHeight = 0;
};

struct PixelSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct DialogLayout {
  PixelRect ErrorSign, Message, Tabs, Terminate, Ok, Details, SendBox, ScreenshotBox, CopyBox, Link;
};

// The bottom area's height: the rows it shows (BottomArea::Height), taller
// only when the boxes' text is taller than those rows allow.
int BottomAreaHeight(const DialogMeasures& measures);

// The controls in a client area of this size: the error sign at the top
// left, the message at its right, as high as its text wrapped at its width;
// the buttons at the bottom above the bottom area (terminate at the left, OK
// in the middle, details at the right); the tabs between them in the
// detailed form; the send and copy boxes on the bottom area's first row, the
// screenshot box under the send box, the link at the right of the row the
// copy box leaves free. Controls the measures do not show get a place all
// the same.
DialogLayout LayoutOf(const DialogMeasures& measures, PixelSize client);

// The smallest client area at least this wide that holds every control
// apart and the message whole: the buttons, each row of the bottom area,
// and, in the detailed form, a tab area that still shows a few lines. Text
// wrapped wider is never higher, so the height at the smallest width holds
// at every width.
PixelSize ClientSizeAt(const DialogMeasures& measures, int width);
inline PixelSize MinimumClientSize(const DialogMeasures& measures) {
  return ClientSizeAt(measures, 0);
}

}  // namespace hv
