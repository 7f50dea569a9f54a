#pragma once
// What a message code asks of the message window. The code is read through
// its decimal text: digits anywhere choose the kind and the buttons, the
// second character the focused button, a "-" the automatic close.
#include <cstdint>
#include <string_view>

namespace hv {

enum class MessageKind { kUnchanged, kInformation, kAttention, kAlarm };

// Buttons in the order of their digits 0 to 3.
enum MessageButton : int {
  kButtonOk = 0,
  kButtonOui = 1,
  kButtonNon = 2,
  kButtonAbandon = 3,
  kNoButton = -1
};

struct MessageCodeRules {
  MessageKind kind = MessageKind::kUnchanged;
  bool shown[4] = {false, false, false, false};  // indexed by MessageButton
  int focus = kNoButton;
  bool auto_close = false;
};

MessageCodeRules ReadMessageCode(std::int32_t code);

// Window height for the number of lines the memo displays.
int MessageWindowHeight(int displayed_lines);

inline constexpr std::string_view kInformationTitle = "Quorvane  Information!";
inline constexpr std::string_view kAttentionTitle = "Quorvane  Attention!";
inline constexpr std::string_view kAlarmTitle = "Quorvane   Attention Attention!";

}  // namespace hv
