/*
 * Copies the general registers of a thread's saved CONTEXT into the register set a report shows.
 */
#include "crashreport/win32/thread_context.h"

namespace hv {

TCrashRegisters RegistersFromContext(const CONTEXT& context) {
  TCrashRegisters registers;
#if defined(_WIN64)
  registers.Architecture = CpuArchitecture::kX64;
  registers.Ax = context.Rax;
  registers.Di = context.Rdi;
  registers.Bx = context.Rbx;
  registers.Si = context.Rsi;
  registers.Cx = context.Rcx;
  registers.Sp = context.Rsp;
  registers.Dx = context.Rdx;
  registers.Ip = context.Rip;
#else
  registers.Architecture = CpuArchitecture::kX86;
  registers.Ax = context.Eax;
  registers.Di = context.Edi;
  registers.Bx = context.Ebx;
  registers.Si = context.Esi;
  registers.Cx = context.Ecx;
  registers.Sp = context.Esp;
  registers.Dx = context.Edx;
  registers.Ip = context.Eip;
#endif
  return registers;
}

}  // namespace hv
