/*
 * Gives the calling thread a name that debuggers and tools can show, using SetThreadDescription
 * only when kernel32 exports it. The name is converted from the ANSI code page to UTF-16 first.
 */
#include "platform/thread_name.h"

#include <windows.h>

#include "platform/windows/get_function.h"

namespace hv {

void NameThisThread(const std::string& name) {
  // Windows 10 and Wine name threads; Windows 7 does not.
  const auto set = win32::GetFunction<HRESULT(WINAPI*)(HANDLE, PCWSTR)>(
      GetModuleHandleA("kernel32.dll"), "SetThreadDescription");
  // Without the routine there is nothing to name with, so the name is silently dropped.
  if (set == nullptr) return;
  // One wide character per byte is enough room for an ANSI conversion.
  std::wstring wide(name.size(), L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()),
                                         wide.data(), static_cast<int>(wide.size()));
  // A failed conversion returns 0, which leaves an empty name rather than a buffer of NULs.
  wide.resize(static_cast<std::size_t>(length > 0 ? length : 0));
  // The HRESULT is ignored because naming a thread is best effort.
  static_cast<void>(set(GetCurrentThread(), wide.c_str()));
}

}  // namespace hv
