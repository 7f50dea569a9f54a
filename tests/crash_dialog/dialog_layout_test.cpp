// The error dialog's layout from measured texts: at every client size the
// rules produce, nothing leaves the client area, nothing overlaps and no
// text is cut.
#include "crashreport/dialog/dialog_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace hv {
namespace {

// Text as its paragraphs' word counts, wrapped the way DrawText's word
// break does: whole words, as many as the width takes, at least one.
std::function<int(int)> WrappedText(std::vector<int> paragraphs, int word_width, int line_height) {
  return [=](int width) {
    constexpr int kBlank = 4;
    const int per_line = std::max(1, (width + kBlank) / (word_width + kBlank));
    int lines = 0;
    // Each paragraph starts a new line, so lines are counted per paragraph with rounding up: 7 and
    // 8 words at 10 a line give 1 + 1 = 2 lines, which is the 2 * 13 the sizes test expects at
    // width 442.
    for (int words : paragraphs) lines += (words + per_line - 1) / per_line;
    return lines * line_height;
  };
}

// line_height and word_width feed WrappedText; check_width_factor scales the check boxes' and the
// link's text widths in Measures.
struct Font {
  const char* name;
  int line_height, word_width, check_width_factor;
};

struct Bottom {
  const char* name;
  bool send, screenshot, copy, link;
  int rule_height;  // what BottomAreaOf gives for these parts
};

struct Buttons {
  const char* name;
  bool terminate, details;
};

struct Text {
  const char* name;
  std::vector<int> paragraphs;
};

// Builds the layout's input from one pick of each table, so every dialog the tests try is
// described by its font, bottom area, buttons and text.
DialogMeasures Measures(bool detailed, const Font& font, const Bottom& bottom,
                        const Buttons& buttons, const Text& text) {
  DialogMeasures measures;
  measures.Detailed = detailed;
  measures.TerminateButton = buttons.terminate;
  measures.DetailsButton = buttons.details;
  // The multiplication comes first so integer division loses less: 6 * 70 / 4 = 105 for the large
  // font, while the usual font's 60 falls under kMinimumButtonWidth and the minimum wins.
  measures.ButtonWidth = std::max(kMinimumButtonWidth, 6 * font.word_width / 4);
  measures.Bottom = {bottom.send, bottom.screenshot, bottom.copy, bottom.link, bottom.rule_height};
  // The message height is a function of width, so the layout can ask for the height at whatever
  // width it gives the message.
  measures.MessageHeight = WrappedText(text.paragraphs, font.word_width, font.line_height);
  // Each box is 24 pixels plus its text; with the usual font the send box is 24 + 5 * 20 = 124.
  measures.SendBoxWidth = 24 + 5 * font.check_width_factor;
  measures.ScreenshotBoxWidth = 24 + 6 * font.check_width_factor;
  measures.CopyBoxWidth = 24 + 4 * font.check_width_factor;
  measures.CheckTextHeight = font.line_height;
  measures.LinkWidth = 5 * font.check_width_factor;
  measures.LinkHeight = font.line_height;
  return measures;
}

// The edges are half-open: rectangles that only share an edge, such as a.Right == b.Left, do not
// overlap, and an empty rectangle overlaps nothing.
bool Overlap(const PixelRect& a, const PixelRect& b) {
  return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
         std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

std::string Describe(const PixelRect& rect) {
  return "(" + std::to_string(rect.Left) + "," + std::to_string(rect.Top) + ")-(" +
         std::to_string(rect.Right) + "," + std::to_string(rect.Bottom) + ")";
}

// What the user sees at this client size: every shown part inside, apart
// from the others, as large as its text.
void ExpectFits(const DialogMeasures& measures, PixelSize client, const std::string& why) {
  const DialogLayout layout = LayoutOf(measures, client);
  const std::string where =
      why + " at " + std::to_string(client.Width) + "x" + std::to_string(client.Height);
  // These three are checked for every dialog; the parts below join only when the measures show
  // them, so the rectangles of hidden parts are never checked.
  std::vector<std::pair<const char*, PixelRect>> shown = {
      {"error sign", layout.ErrorSign}, {"message", layout.Message}, {"OK", layout.Ok}};
  const BottomArea& bottom = measures.Bottom;
  const std::pair<bool, std::pair<const char*, PixelRect>> optional[] = {
      {measures.Detailed, {"tabs", layout.Tabs}},
      {measures.TerminateButton, {"terminate", layout.Terminate}},
      {measures.DetailsButton, {"details", layout.Details}},
      {bottom.SendBox, {"send box", layout.SendBox}},
      {bottom.ScreenshotBox, {"screenshot box", layout.ScreenshotBox}},
      {bottom.CopyBox, {"copy box", layout.CopyBox}},
      {bottom.SupportLink, {"link", layout.Link}},
  };
  for (const auto& [is_shown, part] : optional)
    if (is_shown) shown.push_back(part);

  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto& [name, rect] = shown[i];
    EXPECT_TRUE(rect.Left >= 0 && rect.Top >= 0 && rect.Right <= client.Width &&
                rect.Bottom <= client.Height && rect.Width() > 0 && rect.Height() > 0)
        << where << ": " << name << " " << Describe(rect) << " outside the client area";
    // Each part is compared only with the parts before it, so every pair is checked once.
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(Overlap(rect, shown[j].second))
          << where << ": " << name << " " << Describe(rect) << " overlaps " << shown[j].first << " "
          << Describe(shown[j].second);
    }
  }
  // The height needed is asked at the rectangle's own width, so a message squeezed narrower must
  // get the extra lines its wrapping needs.
  EXPECT_GE(layout.Message.Height(), measures.MessageHeight(layout.Message.Width()))
      << where << ": the message's text is cut";
  if (measures.Detailed) {
    EXPECT_GE(layout.Tabs.Height(), kMinimumTabsHeight) << where << ": the tabs show a few lines";
  }
  // Pairs each bottom-area part with the text size it must at least have.
  struct Sized {
    bool shown;
    const char* name;
    PixelRect place;
    int width, height;
  };
  const Sized texts[] = {
      {bottom.SendBox, "send box", layout.SendBox, measures.SendBoxWidth, measures.CheckTextHeight},
      {bottom.ScreenshotBox, "screenshot box", layout.ScreenshotBox, measures.ScreenshotBoxWidth,
       measures.CheckTextHeight},
      {bottom.CopyBox, "copy box", layout.CopyBox, measures.CopyBoxWidth, measures.CheckTextHeight},
      {bottom.SupportLink, "link", layout.Link, measures.LinkWidth, measures.LinkHeight},
  };
  for (const Sized& part : texts) {
    if (!part.shown) continue;
    EXPECT_TRUE(part.place.Width() >= part.width && part.place.Height() >= part.height)
        << where << ": the " << part.name << "'s text is cut: " << Describe(part.place);
  }
}

const Font kFonts[] = {
    {"the usual 8-point message font", 13, 40, 20},
    {"a large message font", 22, 70, 34},
};
// Rule heights are 0 with nothing shown, 20 for one row and 34 for two; send and link share a row,
// while send with screenshot, or copy with link, take two.
const Bottom kBottoms[] = {
    {"no bottom area", false, false, false, false, 0},
    {"the copy box", false, false, true, false, 20},
    {"send and link on one row", true, false, false, true, 20},
    {"send and screenshot", true, true, false, false, 34},
    {"copy box and link", false, false, true, true, 34},
    {"every box and the link", true, true, true, true, 34},
};
const Buttons kButtons[] = {
    {"OK alone", false, false},
    {"OK and details", false, true},
    {"terminate and OK", true, false},
    {"all three buttons", true, true},
};
const Text kTexts[] = {
    {"the introduction's two lines", {7, 8}},
    {"a one-word message", {1}},
    {"a long message", {90, 12}},
};

// Runs check over 2 forms, 2 fonts, 6 bottom areas, 4 button sets and 3 texts, 288 dialogs, each
// with a description that names its picks for the failure messages.
template <typename Check>
void ForEveryDialog(Check check) {
  for (const bool detailed : {false, true})
    for (const Font& font : kFonts)
      for (const Bottom& bottom : kBottoms)
        for (const Buttons& buttons : kButtons)
          for (const Text& text : kTexts) {
            const std::string why = std::string(detailed ? "detailed" : "compact") + ", " +
                                    font.name + ", " + bottom.name + ", " + buttons.name + ", " +
                                    text.name;
            check(Measures(detailed, font, bottom, buttons, text), why);
          }
}

TEST(DialogLayout, EverythingFitsAtTheSizesTheRulesGive) {
  ForEveryDialog([](const DialogMeasures& measures, const std::string& why) {
    ExpectFits(measures, MinimumClientSize(measures), why + ", smallest");
    // The compact form's widths from its rule, the detailed form's default
    // and a wide screen.
    for (int width : {250, 381, 576, 745 - 6, 1280})
      ExpectFits(measures, ClientSizeAt(measures, width), why);
  });
}

TEST(DialogLayout, TheSmallestHeightHoldsAtEveryWiderWidthAndMoreRoomChangesNothingBadly) {
  ForEveryDialog([](const DialogMeasures& measures, const std::string& why) {
    const PixelSize minimum = MinimumClientSize(measures);
    // Widths step by 37 from the minimum up to 1300; each is checked at the minimum height and 311
    // pixels taller, so extra room must not break the layout either.
    for (int width = minimum.Width; width <= 1300; width += 37) {
      ExpectFits(measures, {width, minimum.Height}, why + ", resized to the least height");
      ExpectFits(measures, {width, minimum.Height + 311}, why + ", resized taller");
    }
  });
}

TEST(DialogLayout, SizesGrowOnlyWhereSomethingNeedsTheRoom) {
  const Font& font = kFonts[0];
  // Compact, usual font, the copy box only (rule height 20), OK and details, and a three-word
  // message that takes one line.
  const DialogMeasures roomy = Measures(false, font, kBottoms[1], kButtons[1], {"one line", {3}});
  EXPECT_EQ(ClientSizeAt(roomy, 500).Width, 500) << "the compact rule's width stays";
  EXPECT_EQ(ClientSizeAt(roomy, 500).Height, 8 + 32 + 12 + kButtonHeight + 8 + 20)
      << "a one-line message takes the error sign's height";
  // 180 is too narrow, so the width grows to 8 + 3 * 75 + 2 * 8 + 8 = 257: room for three 75-pixel
  // buttons with 8-pixel gaps and margins.
  EXPECT_EQ(ClientSizeAt(roomy, 180).Width, 8 + 3 * 75 + 2 * 8 + 8)
      << "too narrow for OK in the middle with details at its right";
  const DialogMeasures ok_alone =
      Measures(false, font, kBottoms[0], kButtons[0], {"one line", {3}});
  EXPECT_EQ(MinimumClientSize(ok_alone).Width, 50 + 120 + 8)
      << "OK alone: a few words of the message decide";

  const DialogMeasures detailed =
      Measures(true, font, kBottoms[0], kButtons[3], {"introduction", {7, 8}});
  // At width 442 the introduction's 7 and 8 words take one line each, as traced in WrappedText.
  const int intro_height = detailed.MessageHeight(500 - 58);
  EXPECT_EQ(intro_height, 2 * 13);
  // The two-line introduction alone would leave the tabs small; the height still grows so they get
  // kMinimumTabsHeight.
  EXPECT_EQ(ClientSizeAt(detailed, 500).Height,
            8 + 32 + 6 + kMinimumTabsHeight + 8 + kButtonHeight + 8)
      << "the tabs keep a few lines";
}

TEST(DialogLayout, BottomRowsAreTheRulesHeightsForTheUsualFontAndGrowForLargerOnes) {
  for (const Bottom& bottom : kBottoms) {
    // With the usual font every bottom area's height must equal its rule height exactly; with the
    // large font it may only grow.
    const DialogMeasures usual = Measures(false, kFonts[0], bottom, kButtons[0], kTexts[0]);
    EXPECT_EQ(BottomAreaHeight(usual), bottom.rule_height) << bottom.name;
    const DialogMeasures large = Measures(false, kFonts[1], bottom, kButtons[0], kTexts[0]);
    EXPECT_GE(BottomAreaHeight(large), bottom.rule_height) << bottom.name;
  }
  const DialogMeasures two_rows = Measures(false, kFonts[1], kBottoms[5], kButtons[0], kTexts[0]);
  // Every box and the link make two rows, and two 22-pixel lines of text already need 44 pixels.
  EXPECT_GT(BottomAreaHeight(two_rows), 34) << "two rows of 22-pixel text need more than 34";
}

}  // namespace
}  // namespace hv
