// The message window as the message routine shows it, driven through a probe
// program that calls the routine with the codes given on its command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/wizard/window_driver.h"

namespace hv::testing {
namespace {

using namespace std::chrono_literals;

// Text-area colours by kind: white for information, yellow for attention, light red for alarm.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kLightRed = RGB(255, 217, 217);

// Each test runs message_probe.exe as its own process and drives the window it shows from outside.
class MessageWindow : public ::testing::Test {
 protected:
  void Start(const std::string& arguments) {
    probe_ =
        std::make_unique<ProgramUnderTest>(ProgramFolder() + "\\message_probe.exe", arguments, "");
  }
  // Waits for the probe's top window with that title, then until a control inside it holds focus.
  // Key presses are aimed at FocusOf(window) and would go nowhere while it is null.
  HWND WaitForMessage(const std::string& title) {
    HWND window = WaitForTopWindow(probe_->ProcessId(), title);
    if (window) WaitUntil([&] { return FocusOf(window) != nullptr; });
    return window;
  }
  HWND Button(HWND window, const std::string& caption) {
    return FindControl(window, "Button", caption);
  }
  // Keeps only buttons both shown and enabled, in the fixed order Oui, Non, Enter-OK, Esc-Annuler,
  // so expected lists must use that order.
  std::vector<std::string> ShownButtons(HWND window) {
    std::vector<std::string> shown;
    for (const char* caption : {"&Oui", "&Non", "Enter-OK", "Esc-Annuler"})
      if (IsShown(Button(window, caption)) && IsEnabledWindow(Button(window, caption)))
        shown.push_back(caption);
    return shown;
  }
  int Height(HWND window) {
    RECT r = ScreenRect(window);
    return r.bottom - r.top;
  }
  // Samples the screen 4 pixels inside the first Edit, the message text area, so the window must
  // be visible on screen.
  COLORREF TextAreaColor(HWND window) {
    HWND memo = FindControls(window, "Edit").at(0);
    return ScreenColorAt(memo, 4, 4);
  }
  // The probe's exit code is its last answer; 99, which no button gives, marks a probe that did
  // not exit within 30 seconds.
  DWORD Answer() {
    auto code = probe_->WaitForExit(30s);
    return code ? *code : 99;
  }

  std::unique_ptr<ProgramUnderTest> probe_;
};

struct CodeCase {
  const char* reason;
  int code;
  const char* title;
  COLORREF text_area;
  std::vector<std::string> buttons;
  const char* focus;  // null: the code chooses none
};

// Makes a failing parameter print as its reason instead of raw bytes.
void PrintTo(const CodeCase& c, std::ostream* os) {
  *os << c.reason;
}

class MessageCode : public MessageWindow, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(MessageCode, ShowsKindButtonsAndFocus) {
  const CodeCase& c = GetParam();
  // The probe takes CODE TEXT pairs; the quotes keep the text one argument.
  Start(std::to_string(c.code) + " \"Texte du message\"");
  HWND window = WaitForMessage(c.title);
  ASSERT_NE(window, nullptr) << c.reason;
  // The message is shown after an empty first line.
  EXPECT_EQ(WindowText(FindControls(window, "Edit").at(0)), "\r\nTexte du message");
  EXPECT_EQ(ShownButtons(window), c.buttons) << c.reason;
  if (c.focus) {
    EXPECT_EQ(FocusOf(window), Button(window, c.focus)) << c.reason;
  }
  EXPECT_EQ(TextAreaColor(window), c.text_area) << c.reason;
  EXPECT_EQ(Height(window), 200);
  EXPECT_TRUE(::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT r = ScreenRect(window);
  int screen_width = ::GetSystemMetrics(SM_CXSCREEN);
  // The window's horizontal centre must be within one pixel of the screen's.
  EXPECT_LE(std::abs((r.left + r.right) / 2 - screen_width / 2), 1) << "centred";
  // Escape answers 3 whatever the code, even for 798, where Esc-Annuler is the only button.
  PressKey(FocusOf(window), VK_ESCAPE);
  EXPECT_EQ(Answer(), 3u) << "Esc answers 3";
}

// 721 keeps the information title while showing Oui and Non; 798 shows the alarm title, light red
// and only Esc-Annuler.
INSTANTIATE_TEST_SUITE_P(Codes, MessageCode,
                         ::testing::Values(CodeCase{"70: information",
                                                    70,
                                                    "Quorvane  Information!",
                                                    kWhite,
                                                    {"Enter-OK", "Esc-Annuler"},
                                                    "Enter-OK"},
                                           CodeCase{"80: warning",
                                                    80,
                                                    "Quorvane  Attention!",
                                                    kYellow,
                                                    {"Enter-OK", "Esc-Annuler"},
                                                    "Enter-OK"},
                                           CodeCase{"721: question, focus on Non",
                                                    721,
                                                    "Quorvane  Information!",
                                                    kWhite,
                                                    {"&Oui", "&Non", "Esc-Annuler"},
                                                    "&Non"},
                                           CodeCase{"798: the alarm digit is tested last",
                                                    798,
                                                    "Quorvane   Attention Attention!",
                                                    kLightRed,
                                                    {"Esc-Annuler"},
                                                    nullptr}));

struct AnswerCase {
  const char* reason;
  int code;
  const char* title;
  const char* button;  // null: Enter
  DWORD answer;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.reason;
}

class MessageAnswer : public MessageWindow, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(MessageAnswer, ReturnsTheButtonPressed) {
  const AnswerCase& c = GetParam();
  Start(std::to_string(c.code) + " question");
  HWND window = WaitForMessage(c.title);
  ASSERT_NE(window, nullptr);
  if (c.button) {
    Click(Button(window, c.button));
  } else {
    PressKey(FocusOf(window), VK_RETURN);
  }
  EXPECT_EQ(Answer(), c.answer) << c.reason;
}

// Enter answers the focused button: Non gives 2 under 721, OK gives 0 under 70.
INSTANTIATE_TEST_SUITE_P(
    Answers, MessageAnswer,
    ::testing::Values(
        AnswerCase{"Oui", 721, "Quorvane  Information!", "&Oui", 1},
        AnswerCase{"Non", 721, "Quorvane  Information!", "&Non", 2},
        AnswerCase{"Enter on the focused Non", 721, "Quorvane  Information!", nullptr, 2},
        AnswerCase{"Esc-Annuler", 721, "Quorvane  Information!", "Esc-Annuler", 3},
        AnswerCase{"Enter on the focused OK", 70, "Quorvane  Information!", nullptr, 0},
        AnswerCase{"Enter-OK", 80, "Quorvane  Attention!", "Enter-OK", 0}));

TEST_F(MessageWindow, ClosedByTheWindowManagerAnswersZero) {
  Start("80 question");
  HWND window = WaitForMessage("Quorvane  Attention!");
  ASSERT_NE(window, nullptr);
  ::PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(Answer(), 0u);
}

TEST_F(MessageWindow, CodeZeroKeepsTheFormerKind) {
  // Two messages in one probe; the second reuses the window the first showed, so the same HWND is
  // checked.
  Start("80 first 0 second");
  HWND window = WaitForMessage("Quorvane  Attention!");
  ASSERT_NE(window, nullptr);
  Click(Button(window, "Enter-OK"));
  // The window is hidden between the two messages, so the test waits for the new text and for the
  // window to show again.
  ASSERT_TRUE(WaitUntil([&] {
    return WindowText(FindControls(window, "Edit").at(0)) == "\r\nsecond" && IsShown(window);
  }));
  WaitUntil([&] { return FocusOf(window) != nullptr; });
  EXPECT_EQ(WindowText(window), "Quorvane  Attention!");
  EXPECT_EQ(ShownButtons(window), (std::vector<std::string>{"Enter-OK", "Esc-Annuler"}));
  EXPECT_EQ(TextAreaColor(window), kYellow);
  Click(Button(window, "Esc-Annuler"));
  EXPECT_EQ(Answer(), 3u);
}

TEST_F(MessageWindow, ThreeLinesMakeTheWindowTaller) {
  Start("70 \"one|two|three\"");
  HWND window = WaitForMessage("Quorvane  Information!");
  ASSERT_NE(window, nullptr);
  // "one|two|three" becomes three lines, plus the leading empty one makes four, so 200 + 16 = 216.
  EXPECT_EQ(Height(window), 216) << "four displayed lines with the leading empty one";
  Click(Button(window, "Enter-OK"));
  EXPECT_EQ(Answer(), 0u);
}

TEST_F(MessageWindow, SecondCallWhileShowingReturnsZeroAndChangesNothing) {
  // With --reentry, a timer asks for a second message half a second in, while the first is still
  // showing.
  Start("--reentry 721 \"first message\"");
  HWND window = WaitForMessage("Quorvane  Information!");
  ASSERT_NE(window, nullptr);
  // The probe asks again half a second after the first message showed.
  ASSERT_TRUE(WaitUntil([&] { return probe_->Output().find("reentry=0") != std::string::npos; }))
      << probe_->Output();
  EXPECT_EQ(WindowText(FindControls(window, "Edit").at(0)), "\r\nfirst message");
  EXPECT_EQ(WindowText(window), "Quorvane  Information!");
  Click(Button(window, "&Oui"));
  EXPECT_EQ(Answer(), 1u);
}

TEST_F(MessageWindow, NegativeCodeClosesItselfAfterThirtySeconds) {
  Start("-70 \"closes by itself\"");
  HWND window = WaitForMessage("Quorvane  Information!");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ShownButtons(window), (std::vector<std::string>{"Enter-OK", "Esc-Annuler"}));
  // A first wait of 28 seconds must time out; the next wait then covers the 30-second close, which
  // answers 0.
  EXPECT_FALSE(probe_->WaitForExit(28s)) << "still open before 30 seconds";
  auto code = probe_->WaitForExit(30s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0u);
}

}  // namespace
}  // namespace hv::testing
