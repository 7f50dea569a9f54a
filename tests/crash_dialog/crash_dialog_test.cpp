// The error dialog as a user meets it: crash_dialog_subject fails for real
// and shows its report; the test finds the windows by class and text and
// drives them with real messages from this process.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crashreport/dialog/win32/dialog_resources.h"
#include "platform/windows/gdi_object.h"
#include "tests/support/scratch_folder.h"
#include "tests/wizard/window_driver.h"

namespace hv::testing {
namespace {

using namespace std::chrono_literals;

// Starts crash_dialog_subject.exe with per-test arguments and waits for its output to announce
// each report with "SHOWING n". It then finds the report's window by process and the caption
// kTitle, drives it with clicks, key presses and posted messages, and reads the outcome back from
// output lines such as "CHOICE ..." and "DONE". The helpers measure text in the system message
// font and compare screen pixels with text drawn locally, so the layout checks do not depend on
// the dialog's own measurements. The fixture deletes CrashLog.ini in the Windows folder before and
// after each test, because the dialog writes its place and column widths there and later runs read
// them back.
constexpr char kTitle[] = "Error.";

// The system's message font, which the dialog gives its controls.
win32::ScopedFont MessageFont() {
  NONCLIENTMETRICSA metrics{};
  // SPI_GETNONCLIENTMETRICS reads cbSize to learn which structure it fills, so cbSize is set
  // before the call.
  metrics.cbSize = sizeof metrics;
  ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return win32::ScopedFont(::CreateFontIndirectA(&metrics.lfMessageFont));
}

// How a static text control without prefix characters lays out its text.
constexpr UINT kStaticTextFormat = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;

// A text in the message font, wrapped at a width (0: on one line), measured
// here, apart from the dialog's own measures.
SIZE TextInMessageFont(const std::string& text, int width) {
  const win32::ScopedFont font = MessageFont();
  const win32::WindowDC screen = win32::WindowDC::Screen();
  // The font is selected into the screen DC so that DrawTextA measures in it rather than in the
  // DC's default font.
  const win32::SelectedObject selected(screen.get(), font.get());
  // The rectangle starts zero high. With DT_CALCRECT, DrawTextA only measures: it grows the bottom
  // to fit the lines and, for a single line, sets the right edge to the text's width.
  RECT bounds{0, 0, width, 0};
  // Width 0 measures one unwrapped line, which is how button captions are checked. A positive
  // width wraps as a static control does, so text twice that width gives about two lines' height.
  const UINT format = width > 0 ? kStaticTextFormat : DT_SINGLELINE | DT_NOPREFIX;
  ::DrawTextA(screen.get(), text.c_str(), -1, &bounds, DT_CALCRECT | format);
  return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

// The dark pixels of what draw paints on a white picture of this size.
std::vector<bool> InkOf(SIZE size, const std::function<void(HDC)>& draw) {
  const win32::WindowDC screen = win32::WindowDC::Screen();
  const win32::MemoryDC picture(screen.get());
  BITMAPINFO format{};
  // The negative height makes the DIB top-down, so pixel i is at row i / cx and column i % cx. At
  // 32 bits per pixel each pixel is 4 bytes and rows need no padding.
  format.bmiHeader = {sizeof format.bmiHeader, size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const win32::ScopedBitmap bitmap(
      ::CreateDIBSection(picture.get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0));
  // If the section cannot be created, for example at zero size, the result is empty.
  // MessagePixelsAmiss reports that case as -1.
  if (!bitmap) return {};
  const win32::SelectedObject selected(picture.get(), bitmap.get());
  const RECT all{0, 0, size.cx, size.cy};
  ::FillRect(picture.get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  draw(picture.get());
  ::GdiFlush();
  const auto* pixels = static_cast<const unsigned char*>(bits);
  std::vector<bool> ink(static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy));
  for (std::size_t i = 0; i < ink.size(); ++i) {
    const unsigned char* pixel = pixels + 4 * i;  // blue, green, red, unused
    // Luminance is blue 0.114, green 0.587 and red 0.299, scaled by 1000 to stay in integers. Grey
    // 100 gives 100000 < 128000 and counts as ink. White gives 255000 and does not.
    ink[i] = pixel[0] * 114 + pixel[1] * 587 + pixel[2] * 299 < 128 * 1000;
  }
  return ink;
}

// The message control shows its text and nothing else: every dark pixel on
// the screen where the control lies is one of its text as drawn here, and
// the other way round. Tells the pixels that differ.
int MessagePixelsAmiss(HWND message) {
  // The client rectangle starts at 0,0, so right and bottom are the control's client width and
  // height.
  RECT area{};
  ::GetClientRect(message, &area);
  POINT origin{0, 0};
  ::ClientToScreen(message, &origin);
  const SIZE size{area.right, area.bottom};
  // Copies whatever is on screen over the control's client area, including anything lying on top
  // of it, into a white picture.
  const std::vector<bool> shown = InkOf(size, [&](HDC dc) {
    ::BitBlt(dc, 0, 0, size.cx, size.cy, win32::WindowDC::Screen().get(), origin.x, origin.y,
             SRCCOPY);
  });
  const std::string text = WindowText(message);
  // Draws the control's current text in the same font and format, black on the same white, as a
  // static control would lay it out.
  const std::vector<bool> drawn = InkOf(size, [&](HDC dc) {
    const win32::ScopedFont font = MessageFont();
    const win32::SelectedObject selected(dc, font.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    // The client rectangle already has origin 0,0, matching the picture's coordinates.
    RECT bounds = area;
    ::DrawTextA(dc, text.c_str(), -1, &bounds, kStaticTextFormat);
  });
  int amiss = 0;
  // Counts pixels where exactly one of the two pictures has ink, over their common length.
  for (std::size_t i = 0; i < shown.size() && i < drawn.size(); ++i) amiss += shown[i] != drawn[i];
  // Returns -1 when the capture failed or the sizes differ, so callers waiting for 0 never pass on
  // a failed comparison.
  return shown.empty() || shown.size() != drawn.size() ? -1 : amiss;
}

// A window's rectangle in its parent's client coordinates.
RECT PlaceIn(HWND parent, HWND window) {
  RECT place = ScreenRect(window);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

// Writes a rectangle as (left,top)-(right,bottom), for example (0,0)-(745,400), for failure
// messages.
std::string Describe(const RECT& rect) {
  std::ostringstream text;
  text << "(" << rect.left << "," << rect.top << ")-(" << rect.right << "," << rect.bottom << ")";
  return text.str();
}

// What the user sees of the dialog as it is now: every shown control inside
// the client area and apart from the others, the tab page inside the tabs,
// the message's text as high as its control, each button's and box's text
// as wide as its control.
void ExpectControlsFit(HWND dialog, const std::string& why) {
  RECT client{};
  ::GetClientRect(dialog, &client);
  const std::string where = why + ", client area " + Describe(client);
  // Only shown controls are collected; hidden ones may lie anywhere without failing the check.
  std::vector<std::pair<int, RECT>> shown;
  for (int id : {IDC_CL_MESSAGE, IDC_CL_TABS, IDC_CL_TERMINATE, IDC_CL_OK, IDC_CL_DETAILS,
                 IDC_CL_SEND, IDC_CL_SCREENSHOT, IDC_CL_COPY}) {
    HWND control = ::GetDlgItem(dialog, id);
    if (IsShown(control)) shown.emplace_back(id, PlaceIn(dialog, control));
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto& [id, place] = shown[i];
    RECT inside{};
    // The control lies wholly inside the client area exactly when its intersection with the client
    // area equals the control itself.
    EXPECT_TRUE(::IntersectRect(&inside, &place, &client) && ::EqualRect(&inside, &place))
        << where << ": control " << id << " " << Describe(place) << " leaves the client area";
    // Each pair is compared once (j < i). IntersectRect reports only a non-empty overlap, so
    // controls that share an edge pass.
    for (std::size_t j = 0; j < i; ++j) {
      RECT common{};
      EXPECT_FALSE(::IntersectRect(&common, &place, &shown[j].second))
          << where << ": control " << id << " " << Describe(place) << " overlaps control "
          << shown[j].first << " " << Describe(shown[j].second);
    }
  }

  HWND message = ::GetDlgItem(dialog, IDC_CL_MESSAGE);
  RECT message_area{};
  ::GetClientRect(message, &message_area);
  // The text is wrapped at the control's own client width, so a control too short for its wrapped
  // lines fails the next check.
  const int text_height = TextInMessageFont(WindowText(message), message_area.right).cy;
  // A zero height would mean an empty message, which would make the height check pass trivially.
  EXPECT_GT(text_height, 0) << where;
  EXPECT_LE(text_height, message_area.bottom)
      << where << ": the message's " << text_height << " pixels of text in a control "
      << message_area.bottom << " high";

  // Buttons leave their frame room; a check box's square and gap come
  // before its text.
  for (const auto& [id, margin] :
       {std::pair{IDC_CL_TERMINATE, 6}, std::pair{IDC_CL_OK, 6}, std::pair{IDC_CL_DETAILS, 6},
        std::pair{IDC_CL_SEND, 16}, std::pair{IDC_CL_SCREENSHOT, 16}, std::pair{IDC_CL_COPY, 16}}) {
    HWND control = ::GetDlgItem(dialog, id);
    if (!IsShown(control)) continue;
    const RECT place = PlaceIn(dialog, control);
    // Captions are measured on one line plus the margin. For example, a 50-pixel caption in a
    // 60-pixel check box fails, since 50 + 16 > 60.
    EXPECT_LE(TextInMessageFont(WindowText(control), 0).cx + margin, place.right - place.left)
        << where << ": \"" << WindowText(control) << "\" is wider than its control";
  }

  HWND tabs = ::GetDlgItem(dialog, IDC_CL_TABS);
  // The compact form has no tabs and so no pages to check.
  if (!IsShown(tabs)) return;
  const RECT tab_area = PlaceIn(dialog, tabs);
  // Tab pages are child dialogs of class #32770, and each shown one must lie inside the tab
  // control's rectangle.
  for (HWND page : FindControls(dialog, "#32770")) {
    if (!IsShown(page)) continue;
    const RECT page_area = PlaceIn(dialog, page);
    RECT inside{};
    EXPECT_TRUE(::IntersectRect(&inside, &page_area, &tab_area) && ::EqualRect(&inside, &page_area))
        << where << ": the page " << Describe(page_area) << " leaves the tabs "
        << Describe(tab_area);
  }
}

class CrashDialog : public ::testing::Test {
 protected:
  // The dialog reads and writes its saved place in CrashLog.ini under the Windows directory. The
  // file is removed so a place saved by an earlier run does not change sizes such as the 745-pixel
  // default width.
  void SetUp() override {
    char windows[MAX_PATH] = {};
    ::GetWindowsDirectoryA(windows, MAX_PATH);
    settings_file_ = std::string(windows) + "\\CrashLog.ini";
    std::error_code ignored;
    std::filesystem::remove(settings_file_, ignored);
  }
  // Removed again so the next test, or a later run, starts without this test's saved place.
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove(settings_file_, ignored);
  }

  // Replaces any previous subject. Tests that start more than once wait for the earlier process to
  // exit first.
  void Start(const std::string& arguments) {
    program_ = std::make_unique<ProgramUnderTest>(ProgramFolder() + "\\crash_dialog_subject.exe",
                                                  arguments, "");
  }
  // The dialog of report n, once its program says it shows it.
  HWND WaitForDialog(int report = 1) {
    // Waits for the subject's "SHOWING n" line before looking for the window, then takes that
    // process's top window captioned kTitle. Returns null if either wait times out.
    if (!WaitUntil([&] { return Says("SHOWING " + std::to_string(report)); })) return nullptr;
    return WaitForTopWindow(program_->ProcessId(), kTitle);
  }
  // Searches all output printed so far, so a line once printed keeps matching for the rest of the
  // test. This is why reports are told apart by their number.
  bool Says(const std::string& text) { return program_->Output().find(text) != std::string::npos; }
  bool WaitFor(const std::string& text) {
    return WaitUntil([&] { return Says(text); });
  }
  HWND Item(HWND dialog, int id) { return ::GetDlgItem(dialog, id); }
  // Closing presses OK, so the subject then reports a CHOICE line.
  void Close(HWND dialog) { Click(Item(dialog, IDC_CL_OK)); }
  // The value returned when the key or the file is missing, -99999, is one no saved coordinate in
  // these tests takes, so a missing key shows up clearly in a failure.
  int Settings(const char* key, int missing = -99999) {
    return static_cast<int>(
        ::GetPrivateProfileIntA("Coordinates", key, missing, settings_file_.c_str()));
  }
  // Overwrites the file with the section header and the given lines. Binary mode keeps the \r\n
  // separators exactly as written.
  void WriteSettings(const std::string& text) {
    std::ofstream(settings_file_, std::ios::binary) << "[Coordinates]\r\n" << text;
  }
  // Polls until some shown descendant of the class exists; if several are shown, the last one
  // found wins. Returns null on timeout, because the wait's result is not checked here.
  HWND Page(HWND dialog, const char* content_class) {
    HWND content = nullptr;
    WaitUntil([&] {
      for (HWND window : FindControls(dialog, content_class))
        if (IsShown(window)) content = window;
      return content != nullptr;
    });
    return content;
  }
  // The dialog opened on its call-stack page (at least the exception thread,
  // its creator and the main thread), and the y of the list's first row.
  struct CallStackPage {
    HWND dialog = nullptr;
    HWND list = nullptr;
    LRESULT all_rows = 0;
    int first_row = 0;
    // Asks the list on every call, so the count follows headings as they collapse and expand.
    LRESULT Rows() const { return ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0); }
  };
  void OpenCallStackPage(CallStackPage& page) {
    // FirstTab=1 opens the detailed form on its second tab, the call stack.
    Start("DialogFlags=0x3F FirstTab=1");
    page.dialog = WaitForDialog();
    ASSERT_NE(page.dialog, nullptr) << program_->Output();
    page.list = Page(page.dialog, "SysListView32");
    ASSERT_NE(page.list, nullptr);
    page.all_rows = page.Rows();
    // More than 4 rows are required so that collapsing the first heading still leaves rows to
    // count.
    ASSERT_GT(page.all_rows, 4) << "exception thread, its creator and the main thread";
    HWND header = FindControls(page.list, "SysHeader32").at(0);
    // The header's height plus 4 pixels gives a y, measured from the list's top, just inside the
    // first row below the header. For example, a 24-pixel header gives 28.
    page.first_row = static_cast<int>(ScreenRect(header).bottom - ScreenRect(header).top) + 4;
  }

  std::string settings_file_;
  std::unique_ptr<ProgramUnderTest> program_;
};

// Checks the compact form with delivery off, then presses Enter and reads back the choices.
TEST_F(CrashDialog, CompactFormShowsTheMessageAndOkWithoutSendBoxes) {
  Start("MailMode=0 WebMode=0 DialogFlags=0x17");
  HWND dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr) << program_->Output();
  const std::string message = WindowText(Item(dialog, IDC_CL_MESSAGE));
  // The message is shown in French and names the failing module and the write to address zero.
  EXPECT_NE(message.find("Violation d'accès à l'adresse "), std::string::npos) << message;
  EXPECT_NE(message.find("crash_dialog_subject.exe"), std::string::npos) << message;
  EXPECT_NE(message.find("Ecriture de l'adresse 0000000000000000"), std::string::npos) << message;
  EXPECT_TRUE(IsShown(Item(dialog, IDC_CL_OK)));
  EXPECT_EQ(WindowText(Item(dialog, IDC_CL_OK)), "&OK");
  EXPECT_EQ(FocusOf(dialog), Item(dialog, IDC_CL_OK)) << "OK has the focus";
  EXPECT_FALSE(IsShown(Item(dialog, IDC_CL_SEND))) << "no send box without delivery";
  EXPECT_FALSE(IsShown(Item(dialog, IDC_CL_SCREENSHOT))) << "no screenshot box without delivery";
  EXPECT_FALSE(IsShown(Item(dialog, IDC_CL_COPY))) << "no copy option asked";
  EXPECT_FALSE(IsShown(Item(dialog, IDC_CL_TABS))) << "the tabs belong to the detailed form";
  EXPECT_FALSE(IsShown(Item(dialog, IDC_CL_TERMINATE)))
      << "no terminate button for the first report";
  EXPECT_EQ(WindowText(Item(dialog, IDC_CL_DETAILS)), "&Details >>");
  // The bottom area is gone: the buttons end 8 pixels above the client's
  // bottom edge.
  RECT client{}, ok = ScreenRect(Item(dialog, IDC_CL_OK));
  ::GetClientRect(dialog, &client);
  POINT bottom{0, client.bottom};
  ::ClientToScreen(dialog, &bottom);
  // Measured in screen coordinates from the client area's bottom edge to the OK button's bottom
  // edge.
  EXPECT_EQ(bottom.y - ok.bottom, 8);

  PressKey(Item(dialog, IDC_CL_OK), VK_RETURN);  // Enter is OK
  // With no boxes shown, send, shot and copy are all 0. "DONE" follows once the subject has
  // finished.
  ASSERT_TRUE(WaitFor("CHOICE 1 send=0 shot=0 copy=0 after=0 painted=1")) << program_->Output();
  ASSERT_TRUE(WaitFor("DONE"));
}

// With mail delivery on, the send box starts checked and the screenshot box is enabled.
TEST_F(CrashDialog, SendBoxesShowWithDeliveryAndTheScreenshotFollowsTheSendBox) {
  Start("MailMode=1 DialogFlags=0x1F");
  HWND dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr) << program_->Output();
  HWND send = Item(dialog, IDC_CL_SEND), shot = Item(dialog, IDC_CL_SCREENSHOT);
  EXPECT_TRUE(IsShown(send));
  EXPECT_TRUE(IsChecked(send));
  EXPECT_EQ(WindowText(send), "&Send this error via Internet");
  EXPECT_TRUE(IsShown(shot));
  EXPECT_TRUE(IsEnabledWindow(shot));
  EXPECT_TRUE(IsShown(Item(dialog, IDC_CL_COPY)));
  Click(send);
  // Unchecking send disables the screenshot box; the wait polls because the click is handled in
  // the other process.
  ASSERT_TRUE(WaitUntil([&] { return !IsEnabledWindow(shot); })) << "no screenshot without sending";
  Click(Item(dialog, IDC_CL_COPY));
  ASSERT_TRUE(WaitUntil([&] { return IsChecked(Item(dialog, IDC_CL_COPY)); }));
  PressKey(Item(dialog, IDC_CL_OK), VK_ESCAPE);  // Esc closes
  // Esc ends the dialog with the boxes as they stand: send unchecked by the click, copy checked.
  ASSERT_TRUE(WaitFor("CHOICE 1 send=0 shot=0 copy=1 after=0 painted=1")) << program_->Output();
}

// The Other argument's text must reach both the General page and the Other page.
TEST_F(CrashDialog, DetailsOpenTheTabsWithTheReportText) {
  Start("Other=custom-data-of-the-test");
  HWND dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr) << program_->Output();
  Click(Item(dialog, IDC_CL_DETAILS));
  HWND tabs = Item(dialog, IDC_CL_TABS);
  ASSERT_TRUE(WaitUntil([&] { return IsShown(tabs); }));
  EXPECT_EQ(WindowText(Item(dialog, IDC_CL_DETAILS)), "<< &Details");
  EXPECT_EQ(WindowText(Item(dialog, IDC_CL_MESSAGE)),
            "An error has occurred during program execution.\r\nPlease read the following "
            "information for "
            "further details.");
  // A tab control item count of 5, one tab per page listed below.
  EXPECT_EQ(::SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 5)
      << "General, Call Stack, Modules, CPU, Other";
  const RECT detailed = ScreenRect(dialog);
  // 745 is the width with no saved place, which SetUp guarantees.
  EXPECT_EQ(detailed.right - detailed.left, 745) << "the default width";

  HWND general = Page(dialog, "RichEdit");
  ASSERT_NE(general, nullptr);
  const std::string text = WindowText(general);
  EXPECT_NE(text.find("CrashLog 5.1.3"), std::string::npos) << text;
  EXPECT_NE(text.find("Violation d'accès"), std::string::npos) << text;
  EXPECT_NE(text.find("custom-data-of-the-test"), std::string::npos) << text;

  // The Right arrow on a focused tab control selects the next tab, which brings up its page.
  PressKey(tabs, VK_RIGHT);  // Call Stack
  HWND list = nullptr;
  // The call-stack list is kept so the Modules step can require a different list window.
  ASSERT_TRUE(WaitUntil([&] { return (list = Page(dialog, "SysListView32")) != nullptr; }));
  EXPECT_GT(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 3);
  PressKey(tabs, VK_RIGHT);  // Modules
  ASSERT_TRUE(WaitUntil([&] {
    HWND modules = Page(dialog, "SysListView32");
    return modules != nullptr && modules != list &&
           ::SendMessageA(modules, LVM_GETITEMCOUNT, 0, 0) > 3;
  }));
  PressKey(tabs, VK_RIGHT);  // CPU
  ASSERT_TRUE(WaitUntil([&] {
    HWND cpu = Page(dialog, "RichEdit");
    return cpu != nullptr && WindowText(cpu).find("Registers:") != std::string::npos;
  }));
  PressKey(tabs, VK_RIGHT);  // Other
  ASSERT_TRUE(WaitUntil([&] {
    HWND other = Page(dialog, "Edit");
    return other != nullptr && WindowText(other) == "custom-data-of-the-test";
  }));
  Click(Item(dialog, IDC_CL_DETAILS));
  ASSERT_TRUE(WaitUntil([&] { return !IsShown(tabs); })) << "back to the compact form";
  // Leaving the detailed form writes Width to the settings file even before the dialog closes.
  EXPECT_GT(Settings("Width"), 0) << "leaving the detailed form saved its place";
  Close(dialog);
  ASSERT_TRUE(WaitFor("CHOICE 1"));
}

TEST_F(CrashDialog, ControlsLieInsideTheClientAreaAndTheirTextsFit) {
  const std::string link = " SupportLink=http://support.helvin.example/";
  struct Case {
    const char* why;
    std::string arguments;
    bool detailed;
  };
  // The cases cover each form, with only OK and with every button and box, a custom frame (0xBF),
  // and the support link argument.
  const Case cases[] = {
      {"compact, OK alone, no bottom area", "MailMode=0 WebMode=0 DialogFlags=0x07", false},
      {"compact, every button, box and the link",
       "MailMode=1 DialogFlags=0x1F TerminateButtonThreshold=0" + link, false},
      {"detailed, every button, box and the link",
       "MailMode=1 DialogFlags=0x3F TerminateButtonThreshold=0" + link, true},
      {"detailed, custom frame, send boxes", "MailMode=1 DialogFlags=0xBF", true},
      {"detailed, OK alone, no bottom area", "MailMode=0 WebMode=0 DialogFlags=0x27", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::error_code ignored;
    // Each case starts without a saved place, so a size saved by the previous case cannot carry
    // over.
    std::filesystem::remove(settings_file_, ignored);
    Start(c.arguments);
    HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << program_->Output();
    if (c.detailed) {
      // Waiting for the General page lets the detailed layout settle before it is measured.
      ASSERT_NE(Page(dialog, "RichEdit"), nullptr) << "the General page shows";
    }
    ExpectControlsFit(dialog, c.why);
    HWND message = Item(dialog, IDC_CL_MESSAGE);
    // Polls because the dialog may still be painting; -1 or any mismatch keeps the wait going
    // until it times out.
    EXPECT_TRUE(WaitUntil([&] { return MessagePixelsAmiss(message) == 0; }))
        << MessagePixelsAmiss(message) << " pixels of the message differ from its text";

    if (c.detailed) {
      // As small as the frame lets it be: its least size still holds
      // everything, the introduction on as many lines as its width asks.
      const RECT before = ScreenRect(dialog);
      ::SetWindowPos(dialog, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      ASSERT_TRUE(WaitUntil([&] { return ScreenRect(dialog).right < before.right; }));
      ExpectControlsFit(dialog, std::string(c.why) + ", shrunk as far as it goes");
      EXPECT_TRUE(WaitUntil([&] { return MessagePixelsAmiss(message) == 0; }))
          << MessagePixelsAmiss(message)
          << " pixels of the message differ from its text wrapped anew";
    }
    Close(dialog);
    ASSERT_TRUE(WaitFor("CHOICE 1")) << program_->Output();
    // The process must exit before the next case's Start replaces program_.
    ASSERT_TRUE(program_->WaitForExit(10s));
  }
}

TEST_F(CrashDialog, TabReachesEveryButtonAndBoxAndAltLettersPressButtons) {
  Start("MailMode=1 DialogFlags=0x1F TerminateButtonThreshold=0");
  HWND dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr) << program_->Output();
  ASSERT_EQ(FocusOf(dialog), Item(dialog, IDC_CL_OK));
  std::set<HWND> reached;
  // Stops when Tab returns to a control already reached or after 12 steps. For example, with six
  // tab stops the seventh Tab lands on OK again, insert fails and the loop ends.
  for (int step = 0; step < 12 && reached.insert(FocusOf(dialog)).second; ++step) {
    const HWND before = FocusOf(dialog);
    PressKey(before, VK_TAB);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(dialog) != before; }))
        << "Tab moved on from step " << step;
  }
  for (int id :
       {IDC_CL_OK, IDC_CL_TERMINATE, IDC_CL_DETAILS, IDC_CL_SEND, IDC_CL_SCREENSHOT, IDC_CL_COPY})
    EXPECT_EQ(reached.count(Item(dialog, id)), 1u) << "control " << id;

  // Alt+D is "&Details": the dialog manager finds the letter in the caption.
  ::PostMessageA(FocusOf(dialog), WM_SYSCHAR, 'd', 1 | (1 << 29));
  ASSERT_TRUE(WaitUntil([&] { return IsShown(Item(dialog, IDC_CL_TABS)); }))
      << "Alt+D opened the details";
  ::PostMessageA(FocusOf(dialog), WM_SYSCHAR, 'c', 1 | (1 << 29));
  ASSERT_TRUE(WaitUntil([&] { return IsChecked(Item(dialog, IDC_CL_COPY)); }))
      << "Alt+C ticked the copy box";
  PressKey(FocusOf(dialog), VK_ESCAPE);
  // Send and screenshot were left as they started, checked; copy was ticked by Alt+C.
  ASSERT_TRUE(WaitFor("CHOICE 1 send=1 shot=1 copy=1 after=0 painted=1")) << program_->Output();
}

TEST_F(CrashDialog, TextPagesOpenAtTheirFirstLine) {
  Start("DialogFlags=0x3F FirstTab=0 Other=custom-data-of-the-test");
  HWND dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr) << program_->Output();
  HWND general = Page(dialog, "RichEdit");
  ASSERT_NE(general, nullptr);
  // More than 40 lines shows the report text has been loaded before the scroll position is read.
  ASSERT_TRUE(WaitUntil([&] { return ::SendMessageA(general, EM_GETLINECOUNT, 0, 0) > 40; }));
  const LRESULT selection = ::SendMessageA(general, EM_GETSEL, 0, 0);
  // The selection is printed to help find out what scrolled the page if the first visible line is
  // not 0.
  EXPECT_EQ(::SendMessageA(general, EM_GETFIRSTVISIBLELINE, 0, 0), 0)
      << "selection " << LOWORD(selection) << ".." << HIWORD(selection);
  EXPECT_EQ(FocusOf(dialog), Item(dialog, IDC_CL_OK)) << "OK keeps the focus";
  Close(dialog);
  ASSERT_TRUE(WaitFor("CHOICE 1"));
}

TEST_F(CrashDialog, CallStackHeadingsCollapseAndExpand) {
  CallStackPage page;
  ASSERT_NO_FATAL_FAILURE(OpenCallStackPage(page));
  const auto rows = [&] { return page.Rows(); };
  const LRESULT all = page.all_rows;
  HWND list = page.list;
  const int first_row = page.first_row;

  // x = 6 hits the expand/collapse sign at the left of the first heading.
  ClickAt(list, 6, first_row);  // the first heading's sign
  ASSERT_TRUE(WaitUntil([&] { return rows() < all; })) << "collapsed";
  const LRESULT collapsed = rows();
  ClickAt(list, 6, first_row);
  ASSERT_TRUE(WaitUntil([&] { return rows() == all; })) << "expanded again";

  // A double click on the heading's text must toggle it the same way, giving the same collapsed
  // count as the sign.
  ClickAt(list, 120, first_row, true);  // a double click on the heading's text
  ASSERT_TRUE(WaitUntil([&] { return rows() == collapsed; }));
  ClickAt(list, 120, first_row, true);
  ASSERT_TRUE(WaitUntil([&] { return rows() == all; }));
  Close(page.dialog);
  ASSERT_TRUE(WaitFor("CHOICE 1"));
  // Closing the dialog saves the column widths; the first column's width is expected to be 89.
  EXPECT_EQ(Settings("Col0"), 89) << "column widths saved when the page closes";
}

TEST_F(CrashDialog, EnterAndSpaceToggleTheFocusedHeadingAndLeaveEntriesToTheDialog) {
  CallStackPage page;
  ASSERT_NO_FATAL_FAILURE(OpenCallStackPage(page));
  HWND dialog = page.dialog, list = page.list;
  const auto rows = [&] { return page.Rows(); };
  const auto focused_row = [&] { return ::SendMessageA(list, LVM_GETNEXTITEM, -1, LVNI_FOCUSED); };
  const LRESULT all = page.all_rows;
  const int first_row = page.first_row;
  // A single click on the heading's text selects and focuses it without toggling, which the row
  // count confirms.
  ClickAt(list, 120, first_row);  // the first heading's text: selects it, no toggle
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(dialog) == list && focused_row() == 0; }));
  ASSERT_EQ(rows(), all);

  // Each key must collapse and then expand the focused heading, leaving the heading focused.
  for (const WORD key : {VK_RETURN, VK_SPACE}) {
    PressKey(list, key);
    ASSERT_TRUE(WaitUntil([&] { return rows() < all; })) << "key " << key << " collapsed";
    EXPECT_EQ(focused_row(), 0) << "the heading keeps the focus";
    PressKey(list, key);
    ASSERT_TRUE(WaitUntil([&] { return rows() == all; })) << "key " << key << " expanded";
  }

  // On an entry, Space does what a click there does: nothing. The arrow key
  // after it shows that it was handled.
  PressKey(list, VK_DOWN);
  ASSERT_TRUE(WaitUntil([&] { return focused_row() == 1; }));
  PressKey(list, VK_SPACE);
  PressKey(list, VK_UP);
  // The Up arrow is pressed after Space; the focus reaching row 0 shows the Space was handled.
  ASSERT_TRUE(WaitUntil([&] { return focused_row() == 0; }));
  EXPECT_EQ(rows(), all);
  EXPECT_FALSE(Says("CHOICE 1")) << "the dialog is still open";
  // And Enter there is the dialog's: OK.
  PressKey(list, VK_DOWN);
  ASSERT_TRUE(WaitUntil([&] { return focused_row() == 1; }));
  PressKey(list, VK_RETURN);
  // Enter on an entry falls through to the dialog's default button, OK, ending report 1.
  ASSERT_TRUE(WaitFor("CHOICE 1 send=0")) << program_->Output();
}

TEST_F(CrashDialog, TerminateButtonShowsFromTheFourthReportAsRestart) {
  Start("Reports=4");
  // One run shows four reports in turn, each found by its own SHOWING number.
  for (int report = 1; report <= 4; ++report) {
    HWND dialog = WaitForDialog(report);
    ASSERT_NE(dialog, nullptr) << program_->Output();
    HWND terminate = Item(dialog, IDC_CL_TERMINATE);
    if (report <= 3) {
      EXPECT_FALSE(IsShown(terminate)) << "report " << report;
      Close(dialog);
      // Each of the first three reports is closed with OK before the next one appears.
      ASSERT_TRUE(WaitFor("CHOICE " + std::to_string(report))) << program_->Output();
      continue;
    }
    ASSERT_TRUE(IsShown(terminate));
    // From the fourth report on, the terminate button shows with the caption "&Restart".
    EXPECT_EQ(WindowText(terminate), "&Restart");
    Click(terminate);
    ASSERT_TRUE(WaitFor("CHOICE 4 send=0 shot=0 copy=0 after=1 painted=1")) << program_->Output();
    // Clicking it sets after=1 in the CHOICE line, and the subject prints ACTION 8.
    EXPECT_TRUE(Says("ACTION 8"));
  }
}

TEST_F(CrashDialog, AutoCloseEndsTheDialogWithoutInput) {
  Start("AutoCloseSecs=2");
  ASSERT_NE(WaitForDialog(), nullptr) << program_->Output();
  // Without any input, the dialog closes itself with the same choices OK would give.
  ASSERT_TRUE(WaitFor("CHOICE 1 send=0 shot=0 copy=0 after=0 painted=1")) << program_->Output();
}

TEST_F(CrashDialog, ClicksStopTheAutoCloseCount) {
  Start("AutoCloseSecs=3");
  HWND dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr) << program_->Output();
  // Clicking every half second keeps the dialog open for twice its count.
  const auto until = std::chrono::steady_clock::now() + 6s;
  while (std::chrono::steady_clock::now() < until) {
    ClickAt(Item(dialog, IDC_CL_MESSAGE), 2, 2);
    // Each pass clicks the message and then expects no CHOICE line within 500 ms, since the wait
    // returns false when it times out.
    ASSERT_FALSE(WaitUntil([&] { return Says("CHOICE 1"); }, 500ms)) << "closed although clicked";
  }
  // Once the clicks stop, the dialog must still close by itself.
  ASSERT_TRUE(WaitFor("CHOICE 1")) << "closes once the clicks stop";
}

TEST_F(CrashDialog, SavedPlaceIsRestoredAndPulledBackOntoTheScreen) {
  WriteSettings("Width=700\r\nHeight=400\r\nLeft=100\r\nTop=50\r\n");
  Start("DialogFlags=0x3F");
  HWND dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr) << program_->Output();
  RECT place = ScreenRect(dialog);
  EXPECT_EQ(place.left, 100);
  EXPECT_EQ(place.top, 50);
  EXPECT_EQ(place.right - place.left, 700);
  // The window is 20 pixels taller than the saved height, to make room for the copy box's row.
  EXPECT_EQ(place.bottom - place.top, 400 + 20) << "the saved height and the copy box's row";
  ::SetWindowPos(dialog, nullptr, 40, 60, 640, 420, SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(WaitUntil([&] { return ScreenRect(dialog).left == 40; }));
  Close(dialog);
  ASSERT_TRUE(WaitFor("CHOICE 1"));
  EXPECT_EQ(Settings("Left"), 40);
  EXPECT_EQ(Settings("Top"), 60);
  EXPECT_EQ(Settings("Width"), 640);
  // The saved height drops the 20-pixel row again: 420 - 20 = 400.
  EXPECT_EQ(Settings("Height"), 400);
  EXPECT_EQ(Settings("WindowsState"), 1);
  ASSERT_TRUE(program_->WaitForExit(10s));

  // A saved place far off the screen must be pulled back onto it while keeping its width.
  WriteSettings("Width=700\r\nHeight=400\r\nLeft=5000\r\nTop=-3000\r\n");
  Start("DialogFlags=0x3F");
  dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr) << program_->Output();
  place = ScreenRect(dialog);
  EXPECT_LE(place.right, ::GetSystemMetrics(SM_CXSCREEN));
  EXPECT_GE(place.top, 0);
  EXPECT_EQ(place.right - place.left, 700);
  Close(dialog);
  ASSERT_TRUE(WaitFor("CHOICE 1"));
}

TEST_F(CrashDialog, ReproductionStepsLandInTheStoredReport) {
  ScratchFolder folder("crash_dialog");
  const std::string log = folder.File("subject.clf");
  // The report is stored at the log path inside the scratch folder.
  Start("LogFlags=0x32 Log=" + log);
  HWND dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr) << program_->Output();
  Close(dialog);
  // After OK, a second window captioned "Request" asks for the steps to reproduce.
  HWND request = WaitForTopWindow(program_->ProcessId(), "Request");
  ASSERT_NE(request, nullptr) << program_->Output();
  EXPECT_EQ(WindowText(FindControls(request, "Static").at(0)),
            "Please describe the steps to reproduce the error:");
  HWND edit = FindControls(request, "Edit").at(0);
  // Blanks at both ends and a non-ASCII letter test how the text is trimmed and stored.
  const std::string steps = "  Clicked Procéder twice\r\nthen closed  ";
  ::SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(steps.c_str()));
  Click(FindControl(request, "Button", "&OK"));
  ASSERT_TRUE(WaitFor("DONE")) << program_->Output();
  // Trimmed: the blanks around the words are gone, the line break between
  // them stays.
  EXPECT_TRUE(Says("REQUEST Clicked Procéder twice\r")) << program_->Output();
  EXPECT_TRUE(Says("then closed\r\n")) << program_->Output();
  // Reads the stored log's bytes unchanged, to find the request's heading and the text.
  std::ifstream file(log, std::ios::binary);
  std::stringstream stored;
  stored << file.rdbuf();
  const std::string report = stored.str();
  EXPECT_NE(report.find("Request:\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Clicked Procéder twice"), std::string::npos) << report;
}

TEST_F(CrashDialog, ProgressWindowShowsTheStepAndPercentageAndClosesOnItsMessage) {
  Start("Progress=1");
  HWND dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr) << program_->Output();
  Close(dialog);
  // The subject prints this line once the progress window is up, after OK closes the report.
  ASSERT_TRUE(WaitFor("PROGRESS ready=1")) << program_->Output();
  HWND progress = WaitForTopWindow(program_->ProcessId(), "Send.");
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(WindowText(Item(progress, IDC_CL_SERVER_STATUS)),
            "Message 1/2: Connecting with server...");
  // The window shows the first of two messages at 40 percent.
  EXPECT_EQ(::SendMessageA(Item(progress, IDC_CL_SERVER_PROGRESS), PBM_GETPOS, 0, 0), 40);
  // The window closes on this application message when the test posts it.
  constexpr UINT kCloseSendProgress = WM_APP + 0x434C;
  ::PostMessageA(progress, kCloseSendProgress, 0, 0);
  ASSERT_TRUE(WaitFor("DONE")) << program_->Output();
  // By the time DONE appears, the progress window has been destroyed.
  EXPECT_FALSE(::IsWindow(progress));
}

}  // namespace
}  // namespace hv::testing
