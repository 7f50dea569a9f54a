#include "platform/windows/system_error.h"

#include "base/ansi_string.h"
#include "platform/windows/scoped_handle.h"

namespace hv::win32 {

std::string SystemErrorMessage(DWORD code) {
  ScopedLocalMemory text;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument receives the
  // address of the text the system allocated.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(text.receive()), 0, nullptr);
  if (length == 0) return "System error. Code: " + std::to_string(code) + ".";
  return TrimRight(std::string_view(static_cast<const char*>(text.get()), length));
}

}  // namespace hv::win32
