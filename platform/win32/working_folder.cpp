/*
 * Win32 versions of the working-folder calls, which hand the ANSI paths straight to the system.
 */
#include "platform/working_folder.h"

#include <windows.h>

#include "base/stream_errors.h"
#include "platform/win32/system_error.h"

namespace hv {

void SetWorkingFolder(const std::string& path) {
  if (!::SetCurrentDirectoryA(path.c_str())) {
    // The code is read at once, before building the message can overwrite the last error.
    const DWORD code = ::GetLastError();
    throw EInOutError(win32::SystemErrorMessage(code), code);
  }
}

bool RenameFile(const std::string& from, const std::string& to) { return ::MoveFileA(from.c_str(), to.c_str()) != 0; }

}  // namespace hv
