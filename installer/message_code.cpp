/*
 * Decodes a message code's decimal text into the window's kind, visible buttons, focused button
 * and auto-close flag, and sizes the window by its line count.
 */
#include "installer/message_code.h"

#include <string>

namespace hv {

MessageCodeRules ReadMessageCode(std::int32_t code) {
  const std::string text = std::to_string(code);
  auto has = [&text](char c) { return text.find(c) != std::string::npos; };
  MessageCodeRules rules;
  // Later tests win: 798 is an alarm.
  if (has('7')) rules.kind = MessageKind::kInformation;
  if (has('8')) rules.kind = MessageKind::kAttention;
  if (has('9')) rules.kind = MessageKind::kAlarm;
  // For 721, the digits 1 and 2 show Oui and Non, 0 and 3 stay off, and the second character '2'
  // focuses Non.
  for (int button = kButtonOk; button <= kButtonAbandon; ++button)
    rules.shown[button] = has(static_cast<char>('0' + button));
  if (text.size() >= 2 && text[1] >= '0' && text[1] <= '3') rules.focus = text[1] - '0';
  rules.auto_close = has('-');
  return rules;
}

int MessageWindowHeight(int displayed_lines) {
  constexpr int kBaseHeight = 200;
  constexpr int kLineHeight = 16;
  return displayed_lines > 3 ? kBaseHeight + (displayed_lines - 3) * kLineHeight : kBaseHeight;
}

}  // namespace hv
