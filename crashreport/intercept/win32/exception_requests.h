#pragma once
// Report requests for the two kinds of exceptions that reach the module.
#include <windows.h>

#include <cstdint>
#include <exception>

#include "crashreport/flow/report_request.h"

namespace hv {

// A C++ exception on the calling thread: when it is the one noted at the
// thread's last throw, with the throw's address, registers and stack copy;
// otherwise with `address` and the calling thread's stack as it is now.
ReportRequest CxxExceptionRequest(const std::exception_ptr& error, std::uint64_t address);

// A system exception of a thread, with the registers and stack of the
// fault.
ReportRequest SystemExceptionRequest(const EXCEPTION_POINTERS& pointers, DWORD thread_id,
                                     std::uintptr_t stack_top);

}  // namespace hv
