// The error dialog's decisions from the options and the report alone.
#include "crashreport/dialog/dialog_rules.h"

#include <gtest/gtest.h>

#include <map>

#include "crashreport/dialog/dialog_settings.h"

namespace hv {
namespace {

// Every request the fixture builds points at the one options object, so changes made to options
// after Request still reach that request.
class DialogRules : public ::testing::Test {
 protected:
  ErrorDialogRequest Request() {
    ErrorDialogRequest request;
    request.Options = &options;
    request.DialogMessage = "Boom.";
    return request;
  }
  TCrashModuleOptions options{"C:\\install.exe", false};
};

TEST_F(DialogRules, BottomAreaRowsFollowTheBoxesAndTheLink) {
  struct Case {
    const char* why;
    std::uint8_t mail_mode, web_mode;
    std::uint16_t send_flags;
    std::uint8_t dialog_flags;
    const char* link;
    bool duplicate;
    bool send, shot, copy, has_link;
    int height;
  };
  // Across the cases, dialog flags 0x1F differ from 0x17 only by 0x08, and send flags 0x41 differ
  // from 0x51 only by 0x10; the copy box and the screenshot box follow those bits. Heights are 0,
  // 20 for one row, or 34 for two.
  const Case cases[] = {
      {"no delivery, no copy, no link: nothing", 0, 0, 0x51, 0x17, "", false, false, false, false,
       false, 0},
      {"defaults without delivery: only the copy box", 0, 0, 0x51, 0x1F, "", false, false, false,
       true, false, 20},
      {"mail with screenshot: two rows", 1, 0, 0x51, 0x17, "", false, true, true, false, false, 34},
      {"upload without screenshot: one row", 0, 1, 0x41, 0x17, "", false, true, false, false, false,
       20},
      {"a duplicate is not sent again", 1, 0, 0x51, 0x17, "", true, false, false, false, false, 0},
      {"copy box and link: two rows", 0, 0, 0x51, 0x1F, "http://x", false, false, false, true, true,
       34},
      {"a blank link is no link", 0, 0, 0x51, 0x17, "   ", false, false, false, false, false, 0},
      {"the link alone: one row", 0, 0, 0x51, 0x17, "http://x", false, false, false, false, true,
       20},
  };
  // The options are reused from case to case, so each case sets all five fields, and nothing
  // carries over from the case before.
  for (const Case& c : cases) {
    options.SetMailMode(static_cast<MailMode>(c.mail_mode));
    options.SetWebMode(static_cast<WebMode>(c.web_mode));
    options.SetSendFlags(SendFlagSet(c.send_flags));
    options.SetDialogFlags(DialogFlagSet(c.dialog_flags));
    options.SetSupportLink(c.link);
    ErrorDialogRequest request = Request();
    // A duplicate report hides the send and screenshot boxes even though mail delivery is on.
    request.Duplicate = c.duplicate;
    const BottomArea area = BottomAreaOf(request);
    EXPECT_EQ(area.SendBox, c.send) << c.why;
    EXPECT_EQ(area.ScreenshotBox, c.shot) << c.why;
    EXPECT_EQ(area.CopyBox, c.copy) << c.why;
    EXPECT_EQ(area.SupportLink, c.has_link) << c.why;
    EXPECT_EQ(area.Height, c.height) << c.why;
  }
}

TEST_F(DialogRules, CheckBoxesStartTickedOnlyWhereTheOptionsSay) {
  // Both ticks are asked for, but the send box starts ticked only once a delivery mode is set.
  options.SetDialogFlags({DialogFlag::kSendChecked, DialogFlag::kScreenshotChecked});
  EXPECT_FALSE(CheckBoxStartOf(options).SendTicked) << "nothing to send without delivery";
  options.SetMailMode(MailMode::kSmtpServer);
  EXPECT_TRUE(CheckBoxStartOf(options).SendTicked);
  EXPECT_TRUE(CheckBoxStartOf(options).ScreenshotTicked);
  // With no send flags no screenshot is attached, so its box starts unticked even though the
  // dialog flag asks for it.
  options.SetSendFlags({});
  EXPECT_FALSE(CheckBoxStartOf(options).ScreenshotTicked) << "no screenshot attached";
}

TEST_F(DialogRules, TerminateButtonShowsFromTheReportAfterTheThreshold) {
  ErrorDialogRequest request = Request();
  // Reports 1 to 3 hide the button, and 4 and 5 show it.
  for (int count = 1; count <= 5; ++count) {
    request.ErrorCount = count;
    EXPECT_EQ(TerminateButtonShown(request), count > 3) << "report " << count;
  }
  // The request still carries count 5 from the loop, so only the option hides the button here.
  options.SetTerminateButton(false);
  EXPECT_FALSE(TerminateButtonShown(request)) << "the option switches it off";
  // The caption follows the after-error action: the default options give Restart, and action 0
  // gives Terminate; the ampersand marks the access key.
  EXPECT_EQ(TerminateButtonText(options), "&Restart");
  options.SetAfterErrorAction(0);
  EXPECT_EQ(TerminateButtonText(options), "&Terminate");
  EXPECT_EQ(DetailsButtonText(options, false), "&Details >>");
  EXPECT_EQ(DetailsButtonText(options, true), "<< &Details");
}

TEST_F(DialogRules, FirstTabOpensItsPageOrGeneralWhenTheOptionsLeaveItOut) {
  struct Case {
    const char* why;
    std::uint8_t log_flags;
    bool other;
    std::uint8_t first_tab;
    std::size_t tabs;
    TabPage page;
    int tab;
  };
  // FirstTab names a page rather than a position: by the cases, 1 is Call Stack, 2 Modules, 3 CPU
  // and 4 Other. When pages before it are left out, the same page sits at a lower tab index. A
  // page that is left out, or a number past the pages, opens General at tab 0, and the top bit is
  // masked off, so 0x81 acts as 1.
  const Case cases[] = {
      {"all five, CPU first", 0x30, true, 3, 5, TabPage::kCpu, 3},
      {"Other without Modules and CPU is the third tab", 0x00, true, 4, 3, TabPage::kOther, 2},
      {"Other without an Other section opens General", 0x30, false, 4, 4, TabPage::kGeneral, 0},
      {"CPU without Modules is the third tab", 0x20, false, 3, 3, TabPage::kCpu, 2},
      {"Modules left out opens General", 0x20, false, 2, 3, TabPage::kGeneral, 0},
      {"CPU left out opens General", 0x10, false, 3, 3, TabPage::kGeneral, 0},
      {"the top bit is ignored", 0x30, false, 0x81, 4, TabPage::kCallStack, 1},
      {"out of range opens General", 0x30, false, 9, 4, TabPage::kGeneral, 0},
  };
  for (const Case& c : cases) {
    options.SetLogFlags(LogFlagSet(c.log_flags));
    options.SetFirstTab(c.first_tab);
    ErrorDialogRequest request = Request();
    if (c.other) request.OtherText = "custom";
    const TabMapping mapping(request);
    EXPECT_EQ(mapping.Tabs().size(), c.tabs) << c.why;
    EXPECT_EQ(mapping.FirstPage(), c.page) << c.why;
    // TabOf and PageOf must be inverses for the first page, or the dialog would select one tab and
    // show another's page.
    EXPECT_EQ(mapping.TabOf(mapping.FirstPage()), c.tab) << c.why;
    EXPECT_EQ(mapping.PageOf(c.tab), c.page) << c.why;
  }
}

TEST_F(DialogRules, CompactWidthFollowsTheWidestLineWithinLimits) {
  const int frame = 3;  // chrome: 2 * 3 + 58 = 64
  EXPECT_EQ(CompactWidthOf(10, frame).WindowWidth, 250) << "never narrower than 250";
  // 300 + 16 = 316 for the text, and 316 + 64 = 380 for the window; 10 would give 90, which is
  // raised to 250, and the text width is capped at 576, so the window stops at 640.
  EXPECT_EQ(CompactWidthOf(300, frame).TextWidth, 316);
  EXPECT_EQ(CompactWidthOf(300, frame).WindowWidth, 380);
  EXPECT_EQ(CompactWidthOf(2000, frame).TextWidth, 576) << "longer lines wrap";
  EXPECT_EQ(CompactWidthOf(2000, frame).WindowWidth, 640);

  ErrorDialogRequest request = Request();
  // Both CRLF and a bare LF end a line; the fourth line measured is the bottom area's captions,
  // joined by four blanks.
  request.DialogMessage = "first line\r\nsecond\nthird";
  const auto lines = CompactWidthLines(request);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "second");
  EXPECT_EQ(lines[3], "&Send this error via Internet    &Copy to Clipboard");
}

TEST_F(DialogRules, ButtonsAreAsWideAsTheWidestTextAtLeast75) {
  EXPECT_EQ(ButtonMeasureTexts(options)[1], "&TerminateO");
  EXPECT_EQ(ButtonWidthOf(40), 75);
  // The button is as wide as its measured text, but never under 75.
  EXPECT_EQ(ButtonWidthOf(90), 90);
}

TEST(DialogPlacement, WindowsComeBackOntoTheScreen) {
  const PixelRect screen{0, 0, 1024, 768};
  struct Case {
    const char* why;
    PixelRect window, expected;
  };
  // Windows are moved, not resized, to lie inside the screen: 400 wide off the right edge ends at
  // 1024, so it starts at 624. Only a window larger than the screen is cut down to the screen.
  const Case cases[] = {
      {"inside stays", {10, 20, 410, 320}, {10, 20, 410, 320}},
      {"off the right edge", {900, 20, 1300, 320}, {624, 20, 1024, 320}},
      {"off the top and left", {-500, -40, -100, 260}, {0, 0, 400, 300}},
      {"far below", {100, 5000, 500, 5300}, {100, 468, 500, 768}},
      {"larger than the screen shrinks", {-10, -10, 2000, 1000}, {0, 0, 1024, 768}},
  };
  for (const Case& c : cases) EXPECT_EQ(BroughtOntoScreen(c.window, screen), c.expected) << c.why;
}

// Keeps the settings in a map; a missing key reads as nullopt, which ReadCoordinates treats as
// unset.
class MemorySettings : public DialogSettingsFile {
 public:
  std::optional<std::string> Read(const std::string& key) override {
    const auto found = values.find(key);
    return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
  }
  void Write(const std::string& key, const std::string& value) override { values[key] = value; }
  std::map<std::string, std::string> values;
};

TEST(DialogSettings, DefaultsForAMissingFile) {
  MemorySettings file;
  const DialogCoordinates coordinates = ReadCoordinates(file);
  EXPECT_EQ(coordinates.Width, 745);
  EXPECT_EQ(coordinates.Height, 468);
  // Without saved values there is no position, only a size.
  EXPECT_FALSE(coordinates.Left);
  EXPECT_FALSE(coordinates.Top);
  EXPECT_EQ(coordinates.WindowsState, 1);
  EXPECT_EQ(coordinates.StackColumns, (std::array<int, 6>{89, 92, 126, 126, 200, 61}));
  EXPECT_EQ(coordinates.ModuleColumns, (std::array<int, 7>{80, 96, 175, 50, 54, 712, 80}));
}

TEST(DialogSettings, WrittenValuesComeBack) {
  MemorySettings file;
  DialogCoordinates coordinates;
  coordinates.Width = 800;
  coordinates.Height = 500;
  coordinates.Left = -20;
  coordinates.Top = 30;
  coordinates.WindowsState = 3;
  WriteWindowCoordinates(file, coordinates);
  WriteStackColumns(file, {1, 2, 3, 4, 5, 6});
  WriteModuleColumns(file, {7, 6, 5, 4, 3, 2, 1});
  EXPECT_EQ(file.values.at("Left"), "-20");
  // Module columns are stored as ColMod0 to ColMod6; index 5 of {7, 6, 5, 4, 3, 2, 1} is 2.
  EXPECT_EQ(file.values.at("ColMod5"), "2");
  const DialogCoordinates back = ReadCoordinates(file);
  EXPECT_EQ(back.Width, 800);
  EXPECT_EQ(back.Height, 500);
  EXPECT_EQ(back.Left, -20);
  EXPECT_EQ(back.Top, 30);
  EXPECT_EQ(back.WindowsState, 3);
  EXPECT_EQ(back.StackColumns, (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(back.ModuleColumns, (std::array<int, 7>{7, 6, 5, 4, 3, 2, 1}));
}

TEST(DialogSettings, HostileValuesKeepTheDefaults) {
  MemorySettings file;
  // Each bad value falls back to its own default without disturbing the others: an overflowing
  // width, trailing letters, an empty value, Top at the int minimum, WindowsState 2, a negative
  // column and a non-number. Blanks around a number are accepted.
  file.values = {{"Width", "99999999999"}, {"Height", "12abc"},   {"Left", ""},
                 {"Top", "-2147483648"},   {"WindowsState", "2"}, {"Col0", "-5"},
                 {"Col1", " 40 "},         {"ColMod6", "x"}};
  const DialogCoordinates coordinates = ReadCoordinates(file);
  EXPECT_EQ(coordinates.Width, 745);
  EXPECT_EQ(coordinates.Height, 468);
  EXPECT_FALSE(coordinates.Left);
  EXPECT_FALSE(coordinates.Top);
  EXPECT_EQ(coordinates.WindowsState, 1);
  EXPECT_EQ(coordinates.StackColumns[0], 89);
  EXPECT_EQ(coordinates.StackColumns[1], 40) << "blanks around a number are fine";
  EXPECT_EQ(coordinates.ModuleColumns[6], 80);
}

}  // namespace
}  // namespace hv
