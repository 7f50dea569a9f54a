#pragma once
#include <windows.h>

#include <string>

namespace hv::win32 {

// The system's text for an error code, in the ANSI code page, without the
// trailing line break.
std::string SystemErrorMessage(DWORD code);

}  // namespace hv::win32
