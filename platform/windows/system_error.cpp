#include "platform/windows/system_error.h"

#include "base/ansi_string.h"

namespace hv::win32 {

std::string SystemErrorMessage(DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 ? TrimRight(std::string_view(text, length))
                                   : "System error. Code: " + std::to_string(code) + ".";
  if (text != nullptr) LocalFree(text);
  return message;
}

}  // namespace hv::win32
