/*
 * Decides, without system calls, which messages count as SafeCall reports and what the waiting
 * loop does with each window message.
 */
#include "crashreport/module/dispatch_rules.h"

namespace hv {

bool IsSafeCallMessage(const std::string& message) {
  // Looks for the prefix only at position 0, so this is a starts-with test.
  return message.rfind(kSafeCallPrefix, 0) == 0;
}

WaitingMessage ClassifyWaitingMessage(std::uint32_t message) {
  const bool non_client_mouse = message >= 0xA1 && message <= 0xA9;
  const bool keyboard =
      (message >= 0x100 && message <= 0x102) || (message >= 0x104 && message <= 0x106);
  const bool mouse_button = message >= 0x201 && message <= 0x209;
  // Values just outside these ranges, such as 0x200, 0x103 or 0xA0, are dispatched.
  if (non_client_mouse || keyboard || mouse_button) return WaitingMessage::kBeep;
  if (message == 0x12) return WaitingMessage::kDrop;  // WM_QUIT
  return WaitingMessage::kDispatch;
}

}  // namespace hv
