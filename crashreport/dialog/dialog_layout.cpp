/*
 * Places the crash dialog's controls in pixels from measured text sizes. The error sign and
 * message sit at the top, then an optional tab area and a row of up to three buttons, with a
 * bottom area of check boxes and a link below. ClientSizeAt widens a requested width to what the
 * parts need and derives the height. LayoutOf fixes the bottom area and buttons from the client's
 * bottom edge and lets the tabs take what lies between them and the message.
 */
#include "crashreport/dialog/dialog_layout.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace hv {
namespace {

constexpr int kMargin = 8;
constexpr int kMessageLeft = 50;  // right of the error sign
constexpr int kMessageToButtons = 12;
constexpr int kMessageToTabs = 6;
constexpr int kTabsToButtons = 8;
constexpr int kButtonGap = 8;
// The check boxes' rows: 15 pixels apart, 2 pixels below the area's top,
// which makes the rule's 20 and 34 pixels for the usual message font.
constexpr int kCheckRowHeight = 15;
constexpr int kRowInset = 2;
constexpr int kScreenshotIndent = 16;
constexpr int kSideBySideGap = 16;
// Two or three words of the message on a line.
constexpr int kMinimumMessageWidth = 120;

PixelRect At(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}

// A narrow client gives a width of 0, never a negative one.
int MessageWidth(int client_width) {
  return std::max(0, client_width - kMessageLeft - kMargin);
}

int MessageAreaHeight(const DialogMeasures& measures, int client_width) {
  // Never shorter than the error sign, so a one-line message still leaves room for it.
  return std::max(kErrorSignSize, measures.MessageHeight(MessageWidth(client_width)));
}

// Rows grow with a message font taller than the usual one.
int RowHeight(const DialogMeasures& measures) {
  // With the usual font this is 15; a check text 18 pixels tall makes rows of 19.
  return std::max(kCheckRowHeight, measures.CheckTextHeight + 1);
}

struct BottomPlaces {
  PixelRect SendBox, ScreenshotBox, CopyBox, Link;
};

// The bottom area's parts for an area starting at top.
BottomPlaces BottomPlacesOf(const DialogMeasures& measures, int client_width, int top) {
  const int row = RowHeight(measures);
  const int first_row = top + kRowInset;
  // Boxes are one pixel shorter than a row, leaving a pixel between rows.
  const int box_height = row - 1;
  BottomPlaces places;
  places.SendBox = At(kMargin, first_row, measures.SendBoxWidth, box_height);
  places.ScreenshotBox =
      At(kMargin + kScreenshotIndent, first_row + row, measures.ScreenshotBoxWidth, box_height);
  places.CopyBox = At(client_width - kMargin - measures.CopyBoxWidth, first_row,
                      measures.CopyBoxWidth, box_height);
  // The link shares the first row when there is no copy box, and moves to the second row under the
  // copy box otherwise.
  const int link_row = measures.Bottom.CopyBox ? 1 : 0;
  places.Link = At(client_width - kMargin - measures.LinkWidth, first_row + link_row * row,
                   measures.LinkWidth, measures.LinkHeight);
  return places;
}

// The width of parts side by side, with a gap between each two.
int SideBySide(std::initializer_list<std::pair<bool, int>> parts) {
  int width = 0;
  int count = 0;
  for (const auto& [shown, part_width] : parts) {
    if (!shown) continue;
    width += part_width;
    ++count;
  }
  // Widths 100 and 80 give 196; a single shown part gets no gap.
  return width + std::max(0, count - 1) * kSideBySideGap;
}

int MinimumClientWidth(const DialogMeasures& measures) {
  const BottomArea& bottom = measures.Bottom;
  const int first_row = SideBySide({{bottom.SendBox, measures.SendBoxWidth},
                                    {bottom.CopyBox, measures.CopyBoxWidth},
                                    {bottom.SupportLink && !bottom.CopyBox, measures.LinkWidth}});
  const int second_row =
      SideBySide({{bottom.ScreenshotBox, kScreenshotIndent + measures.ScreenshotBoxWidth},
                  {bottom.SupportLink && bottom.CopyBox, measures.LinkWidth}});
  // OK stays in the middle: a button beside it on either side takes the
  // room of one on both.
  const bool beside_ok = measures.TerminateButton || measures.DetailsButton;
  // Buttons 75 wide beside OK need 3 times 75 plus 16, or 241 pixels.
  const int buttons = beside_ok ? 3 * measures.ButtonWidth + 2 * kButtonGap : measures.ButtonWidth;
  // The message needs 162 pixels after the margin: 42 to its left edge and 120 of text.
  return 2 * kMargin +
         std::max({kMessageLeft - kMargin + kMinimumMessageWidth, buttons, first_row, second_row});
}

int ClientHeightAt(const DialogMeasures& measures, int width) {
  const int above_buttons =
      measures.Detailed ? kMessageToTabs + kMinimumTabsHeight + kTabsToButtons : kMessageToButtons;
  return kMargin + MessageAreaHeight(measures, width) + above_buttons + kButtonHeight + kMargin +
         BottomAreaHeight(measures);
}

}  // namespace

int BottomAreaHeight(const DialogMeasures& measures) {
  const BottomArea& bottom = measures.Bottom;
  // Placed at width 0 and top 0, so each place's bottom is its height within the area; only
  // vertical sizes are read.
  const BottomPlaces places = BottomPlacesOf(measures, 0, 0);
  int lowest = 0;
  for (const auto& [shown, place] :
       {std::pair{bottom.SendBox, places.SendBox}, std::pair{bottom.CopyBox, places.CopyBox},
        std::pair{bottom.ScreenshotBox, places.ScreenshotBox},
        std::pair{bottom.SupportLink, places.Link}}) {
    // Rows of 15 put the screenshot box's bottom at 2 + 15 + 14 = 31, so the area needs 33; a
    // larger configured height wins.
    if (shown) lowest = std::max(lowest, place.Bottom + kRowInset);
  }
  return std::max(bottom.Height, lowest);
}

DialogLayout LayoutOf(const DialogMeasures& measures, PixelSize client) {
  const int width = client.Width;
  const int bottom_top = client.Height - BottomAreaHeight(measures);
  const int buttons_top = bottom_top - kMargin - kButtonHeight;
  const int button = measures.ButtonWidth;
  DialogLayout layout;
  layout.ErrorSign = At(kMargin, kMargin, kErrorSignSize, kErrorSignSize);
  layout.Message =
      At(kMessageLeft, kMargin, MessageWidth(width), MessageAreaHeight(measures, width));
  layout.Terminate = At(kMargin, buttons_top, button, kButtonHeight);
  // OK is centred: a client 300 wide with buttons of 75 puts it at 112.
  layout.Ok = At((width - button) / 2, buttons_top, button, kButtonHeight);
  layout.Details = At(width - kMargin - button, buttons_top, button, kButtonHeight);
  if (measures.Detailed) {
    const int tabs_top = layout.Message.Bottom + kMessageToTabs;
    // The tabs never get a negative height, because their bottom is held at their top when the
    // buttons come too close.
    layout.Tabs = {kMargin, tabs_top, width - kMargin,
                   std::max(tabs_top, buttons_top - kTabsToButtons)};
  }
  const BottomPlaces places = BottomPlacesOf(measures, width, bottom_top);
  layout.SendBox = places.SendBox;
  layout.ScreenshotBox = places.ScreenshotBox;
  layout.CopyBox = places.CopyBox;
  layout.Link = places.Link;
  return layout;
}

PixelSize ClientSizeAt(const DialogMeasures& measures, int width) {
  // The height follows from the message wrapped at the widened width.
  const int wide = std::max(width, MinimumClientWidth(measures));
  return {wide, ClientHeightAt(measures, wide)};
}

}  // namespace hv
