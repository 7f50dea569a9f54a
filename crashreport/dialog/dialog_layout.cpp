#include "crashreport/dialog/dialog_layout.h"

#include <algorithm>

namespace hv {
namespace {

constexpr int kMargin = 8;
constexpr int kMessageLeft = 50;  // right of the error sign
constexpr int kSignSize = 32;
constexpr int kMessageToButtons = 12;
constexpr int kMessageToTabs = 6;
constexpr int kTabsToButtons = 8;
constexpr int kButtonGap = 8;
constexpr int kCheckRowHeight = 15;
constexpr int kScreenshotIndent = 16;
constexpr int kSideBySideGap = 16;
// The tab strip, the page's header and a few lines of its content.
constexpr int kMinimumTabsHeight = 120;
// Two or three words of the message on a line.
constexpr int kMinimumMessageWidth = 120;

int MessageWidth(int client_width) {
  return std::max(0, client_width - kMessageLeft - kMargin);
}

int MessageAreaHeight(const DialogMeasures& measures, int client_width) {
  return std::max(kSignSize, measures.MessageHeight(MessageWidth(client_width)));
}

PixelRect At(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}

// The buttons side by side, each row of the bottom area with its parts side
// by side, and a few words of the message on a line.
int MinimumClientWidth(const DialogMeasures& measures) {
  const BottomArea& bottom = measures.Bottom;
  const auto shown = [](bool is_shown, int width) { return is_shown ? width : 0; };
  const int first_row = shown(bottom.SendBox, measures.SendBoxWidth) +
                        shown(bottom.CopyBox, measures.CopyBoxWidth) +
                        shown(bottom.SupportLink && !bottom.CopyBox, measures.LinkWidth);
  const int second_row =
      shown(bottom.ScreenshotBox, kScreenshotIndent + measures.ScreenshotBoxWidth) +
      shown(bottom.SupportLink && bottom.CopyBox, measures.LinkWidth);
  const int buttons = 3 * measures.ButtonWidth + 2 * kButtonGap;
  return std::max({kMessageLeft + kMinimumMessageWidth + kMargin, 2 * kMargin + buttons,
                   2 * kMargin + kSideBySideGap + first_row,
                   2 * kMargin + kSideBySideGap + second_row});
}

// The message whole above the buttons (and, in the detailed form, a tab area
// that still shows a few lines), the bottom area below them.
int ClientHeightAt(const DialogMeasures& measures, int width) {
  const int above_buttons =
      measures.Detailed ? kMessageToTabs + kMinimumTabsHeight + kTabsToButtons : kMessageToButtons;
  return kMargin + MessageAreaHeight(measures, width) + above_buttons + kButtonHeight + kMargin +
         measures.Bottom.Height;
}

}  // namespace

DialogLayout LayoutOf(const DialogMeasures& measures, PixelSize client) {
  DialogLayout layout;
  const int width = client.Width;
  const int height = client.Height;
  layout.Message =
      At(kMessageLeft, kMargin, MessageWidth(width), MessageAreaHeight(measures, width));

  const int buttons_top = height - measures.Bottom.Height - kMargin - kButtonHeight;
  const int button = measures.ButtonWidth;
  layout.Terminate = At(kMargin, buttons_top, button, kButtonHeight);
  layout.Ok = At((width - button) / 2, buttons_top, button, kButtonHeight);
  layout.Details = At(width - kMargin - button, buttons_top, button, kButtonHeight);
  if (measures.Detailed) {
    const int tabs_top = layout.Message.Bottom + kMessageToTabs;
    layout.Tabs = {kMargin, tabs_top, width - kMargin,
                   std::max(tabs_top, buttons_top - kTabsToButtons)};
  }

  const int row_top = height - measures.Bottom.Height + 2;
  const int box_height = kCheckRowHeight - 1;
  layout.SendBox = At(kMargin, row_top, measures.SendBoxWidth, box_height);
  layout.ScreenshotBox = At(kMargin + kScreenshotIndent, row_top + kCheckRowHeight,
                            measures.ScreenshotBoxWidth, box_height);
  layout.CopyBox =
      At(width - kMargin - measures.CopyBoxWidth, row_top, measures.CopyBoxWidth, box_height);
  const int link_row = measures.Bottom.CopyBox ? 1 : 0;
  layout.Link = At(width - kMargin - measures.LinkWidth, row_top + link_row * kCheckRowHeight,
                   measures.LinkWidth, measures.LinkHeight);
  return layout;
}

PixelSize MinimumClientSize(const DialogMeasures& measures) {
  const int width = MinimumClientWidth(measures);
  return {width, ClientHeightAt(measures, width)};
}

PixelSize CompactClientSize(const DialogMeasures& measures, int width) {
  DialogMeasures compact = measures;
  compact.Detailed = false;
  const int wide = std::max(width, MinimumClientWidth(compact));
  return {wide, ClientHeightAt(compact, wide)};
}

}  // namespace hv
