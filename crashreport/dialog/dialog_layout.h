#pragma once
// Where the error dialog's controls go in its client area, and the client
// sizes it may take. The window measures its texts with the fonts it shows
// them in; from those measures alone these rules place every control, so
// that none leaves the client area and no text is cut at any size they
// allow.
#include <functional>

#include "crashreport/dialog/dialog_rules.h"

namespace hv {

struct DialogMeasures {
  bool Detailed = false;
  int ButtonWidth = kMinimumButtonWidth;
  BottomArea Bottom;
  // The height of the text above the buttons (the message in the compact
  // form, the introduction in the detailed one) wrapped at a width.
  std::function<int(int width)> MessageHeight;
  // The boxes as wide as their texts need; the link's text.
  int SendBoxWidth = 0;
  int ScreenshotBoxWidth = 0;
  int CopyBoxWidth = 0;
  int LinkWidth = 0;
  int LinkHeight = 0;
};

struct PixelSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct DialogLayout {
  PixelRect Message, Tabs, Terminate, Ok, Details, SendBox, ScreenshotBox, CopyBox, Link;
};

// The controls in a client area of this size: the message at the top right
// of the error sign, as high as its text wrapped at its width; the buttons
// at the bottom above the bottom area (terminate at the left, OK in the
// middle, details at the right); the tabs between them in the detailed form;
// the send and copy boxes on the bottom area's first row, the screenshot
// box under the send box, the link at the right of the row the copy box
// leaves free.
DialogLayout LayoutOf(const DialogMeasures& measures, PixelSize client);

// The smallest client area that holds every control side by side and the
// message whole: the buttons, each row of the bottom area, and, in the
// detailed form, a tab area that still shows a few lines.
PixelSize MinimumClientSize(const DialogMeasures& measures);

// The compact form's client area for a client width (the compact width):
// widened to the minimum when the buttons or boxes need more, as high as
// the message wrapped there needs.
PixelSize CompactClientSize(const DialogMeasures& measures, int width);

}  // namespace hv
