/*
 * Builds an exception whose message holds the numeric system error code followed by the system's
 * own text for it.
 */
#include "ui/os_error.h"

#include <string>

#include "platform/windows/system_error.h"

namespace hv::ui {

EOSError::EOSError(DWORD code)
    : hv::Exception("System Error.  Code: " + std::to_string(code) + ".\r\n" +
                    hv::win32::SystemErrorMessage(code)),
      code_(code) {}

void RaiseLastOSError() {
  throw EOSError(::GetLastError());
}

}  // namespace hv::ui
