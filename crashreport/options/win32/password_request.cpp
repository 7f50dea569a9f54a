/*
 * Exports this program's answer to password requests, and asks another module's exported answer
 * through a 256-byte buffer.
 */
#include "crashreport/options/win32/password_request.h"

#include "crashreport/options/password_event.h"
#include "platform/windows/get_function.h"

extern "C" void CrashLog_PasswordRequestEvent(unsigned char* buffer, std::int32_t capacity) {
  hv::AnswerPasswordRequest(buffer, capacity);
}

namespace hv {

std::string RequestSymbolPassword(HMODULE owner) {
  const auto request = win32::GetFunction<decltype(&CrashLog_PasswordRequestEvent)>(
      owner, "CrashLog_PasswordRequestEvent");
  if (request == nullptr) return {};
  // Zeroed, so the request offers an empty current password.
  unsigned char buffer[256] = {0};
  request(buffer, sizeof buffer);
  return std::string(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
}

}  // namespace hv
