#pragma once
// The symbol password of a module, asked from the module itself through its
// exported CrashLog_PasswordRequestEvent. This program exports it too.
#include <windows.h>

#include <cstdint>
#include <string>

extern "C" __declspec(dllexport) void CrashLog_PasswordRequestEvent(unsigned char* buffer,
                                                                    std::int32_t capacity);

namespace hv {

// Empty when the module does not export the request.
std::string RequestSymbolPassword(HMODULE owner);

}  // namespace hv
