#pragma once
// Routines looked up at run time: system functions that an older system or
// Wine may lack, and routines other modules export.
#include <windows.h>

#include <type_traits>

namespace hv::win32 {

// A routine's address as a pointer of the routine's own type. FARPROC is one
// function pointer type among others, and a cast from it straight to another
// draws -Wcast-function-type; the generic function pointer type converts to
// and from any of them without it.
template <typename Function>
[[nodiscard]] Function FunctionFromAddress(FARPROC address) noexcept {
  static_assert(std::is_pointer_v<Function> && std::is_function_v<std::remove_pointer_t<Function>>,
                "a pointer to the routine's type, such as decltype(&::GetNetworkParams)");
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// The routine `name` of `module`, typed:
// GetFunction<decltype(&::GetNetworkParams)>(library, "GetNetworkParams").
// Null when the module or the routine is missing.
template <typename Function>
[[nodiscard]] Function GetFunction(HMODULE module, const char* name) noexcept {
  return module != nullptr ? FunctionFromAddress<Function>(::GetProcAddress(module, name))
                           : nullptr;
}

}  // namespace hv::win32
