#pragma once
// ExceptionManager, the module's entry point for other modules of the
// process (exported by the program, crash_log_startup.cpp):
//   exception  a std::exception_ptr* holding the exception (the form a C++
//              exception object takes across modules of this runtime)
//   address    where it arose, when the caller knows (else the address
//              noted at its throw is taken)
//   mode       0 hand-over, 1 application handlers, 2 web request handlers
//   module     the module that hands it over
// Returns 1 when the caller shall go on with its own default handling, 0
// when the exception has been dealt with.
#include <windows.h>

#include <cstdint>

namespace hv {

std::uint8_t ExceptionManager(const void* exception, const void* address, std::uint8_t mode,
                              HMODULE module) noexcept;

}  // namespace hv
