#pragma once
// The registers a report shows, taken from a thread's saved context, and the
// calling thread's own context.
#include <windows.h>

#include "crashreport/report/cpu_state.h"

namespace hv {

TCrashRegisters RegistersFromContext(const CONTEXT& context);

// The calling thread's control, integer and segment registers as its caller
// will see them once this returns (instruction and stack pointers at the
// return address), whether or not any frame keeps a frame pointer.
void CaptureOwnContext(CONTEXT& context);

}  // namespace hv
