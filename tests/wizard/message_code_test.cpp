/*
 * Checks ReadMessageCode, which turns a message code into a window kind, the buttons shown, the
 * focused button and whether the window closes itself. Each case's reason names the character of
 * the code's decimal text that decides a rule. Negative codes close themselves, and INT32_MIN,
 * whose negation does not fit in 32 bits, is included. The second test checks MessageWindowHeight.
 */
#include "installer/message_code.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

// One expected reading per code: the kind, one flag for each of the four buttons, the focused
// button index and auto_close.
struct CodeCase {
  const char* reason;
  std::int32_t code;
  MessageKind kind;
  bool ok, oui, non, abandon;
  int focus;
  bool auto_close;
};

TEST(MessageCode, DigitsChooseKindButtonsFocusAndClose) {
  const CodeCase cases[] = {
      {"70: information, OK focused", 70, MessageKind::kInformation, true, false, false, false,
       kButtonOk, false},
      {"80: attention, OK focused", 80, MessageKind::kAttention, true, false, false, false,
       kButtonOk, false},
      {"721: Oui and Non, Non focused", 721, MessageKind::kInformation, false, true, true, false,
       kButtonNon, false},
      {"-70: second character is 7, so no focus; closes itself", -70, MessageKind::kInformation,
       true, false, false, false, kNoButton, true},
      {"0: only OK, kind unchanged", 0, MessageKind::kUnchanged, true, false, false, false,
       kNoButton, false},
      {"798: the alarm test runs last", 798, MessageKind::kAlarm, false, false, false, false,
       kNoButton, false},
      {"9: one character, no focus", 9, MessageKind::kAlarm, false, false, false, false, kNoButton,
       false},
      {"13: the 3 digit focuses Esc-Annuler", 13, MessageKind::kUnchanged, false, true, false, true,
       kButtonAbandon, false},
      {"most negative code: second character 2", INT32_MIN, MessageKind::kAttention, false, true,
       true, true, kButtonNon, true},
  };
  for (const auto& c : cases) {
    MessageCodeRules rules = ReadMessageCode(c.code);
    EXPECT_EQ(rules.kind, c.kind) << c.reason;
    EXPECT_EQ(rules.shown[kButtonOk], c.ok) << c.reason;
    EXPECT_EQ(rules.shown[kButtonOui], c.oui) << c.reason;
    EXPECT_EQ(rules.shown[kButtonNon], c.non) << c.reason;
    EXPECT_EQ(rules.shown[kButtonAbandon], c.abandon) << c.reason;
    EXPECT_EQ(rules.focus, c.focus) << c.reason;
    EXPECT_EQ(rules.auto_close, c.auto_close) << c.reason;
  }
}

TEST(MessageCode, HeightGrowsSixteenPixelsPerLineAboveThree) {
  // Up to three lines keep 200 pixels, and each line beyond adds 16, so 6 lines give 200 + 3 x 16
  // = 248.
  const std::pair<int, int> cases[] = {{1, 200}, {2, 200}, {3, 200}, {4, 216}, {6, 248}};
  for (auto [lines, height] : cases)
    EXPECT_EQ(MessageWindowHeight(lines), height) << lines << " lines";
}

}  // namespace
}  // namespace hv
