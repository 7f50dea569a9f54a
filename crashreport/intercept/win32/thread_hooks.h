#pragma once
// The replacements of the thread functions, routed to through the import
// slots of the program and of the C runtime's module: every thread the
// program starts (directly, through _beginthreadex or std::thread) is
// recorded with its stack top and the stack its creator had when it
// started it, and leaves the thread list when it ends. Each keeps the last
// system error code as the real function left it.
#include <windows.h>

namespace hv {

struct RealThreadFunctions;

// The C runtime's module: std::thread and _beginthreadex create their
// threads from there, through its import of CreateThread.
HMODULE RuntimeModule();

// The functions the replacements hand on to (set at start-up).
void SetRealThreadFunctions(const RealThreadFunctions& functions);

HANDLE WINAPI HookedCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack_size,
                                 LPTHREAD_START_ROUTINE routine, LPVOID parameter, DWORD flags,
                                 LPDWORD thread_id);
DWORD WINAPI HookedResumeThread(HANDLE thread);
[[noreturn]] void WINAPI HookedExitThread(DWORD exit_code);

}  // namespace hv
