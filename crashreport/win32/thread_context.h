#pragma once
// The registers a report shows, taken from a thread's saved context.
#include <windows.h>

#include "crashreport/report/cpu_state.h"

namespace hv {

TCrashRegisters RegistersFromContext(const CONTEXT& context);

}  // namespace hv
