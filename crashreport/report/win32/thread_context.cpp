#include "crashreport/report/win32/thread_context.h"

#include <cstddef>

#include "crashreport/machine/cpu_architecture.h"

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

#if defined(_WIN64)

void CaptureOwnContext(CONTEXT& context) {
  RtlCaptureContext(&context);
}

#else

// RtlCaptureContext on 32-bit Windows (and Wine) does not read the
// instruction and stack pointers: it takes them, and Ebp, from its caller's
// EBP frame. Our i686 code is built without frame pointers, so EBP holds
// whatever the compiler keeps there and the capture reads garbage or faults
// inside ntdll. This one reads the registers themselves.
//
// cdecl, void(CONTEXT*); the offsets are the 32-bit CONTEXT's, pinned below.
extern "C" void HvCaptureOwnContextX86(CONTEXT* context);
asm(R"(
  .text
  .globl _HvCaptureOwnContextX86
  .def _HvCaptureOwnContextX86; .scl 2; .type 32; .endef
_HvCaptureOwnContextX86:
  pushl %eax                  # Eax's value, for its slot
  movl 8(%esp), %eax          # the context
  movl %edi, 0x9C(%eax)
  movl %esi, 0xA0(%eax)
  movl %ebx, 0xA4(%eax)
  movl %edx, 0xA8(%eax)
  movl %ecx, 0xAC(%eax)
  movl %ebp, 0xB4(%eax)
  popl %ecx
  movl %ecx, 0xB0(%eax)
  movl (%esp), %ecx           # Eip: where the caller goes on
  movl %ecx, 0xB8(%eax)
  leal 4(%esp), %ecx          # Esp: the caller's, once this returns
  movl %ecx, 0xC4(%eax)
  pushfl
  popl 0xC0(%eax)
  xorl %ecx, %ecx
  movw %gs, %cx
  movl %ecx, 0x8C(%eax)
  movw %fs, %cx
  movl %ecx, 0x90(%eax)
  movw %es, %cx
  movl %ecx, 0x94(%eax)
  movw %ds, %cx
  movl %ecx, 0x98(%eax)
  movw %cs, %cx
  movl %ecx, 0xBC(%eax)
  movw %ss, %cx
  movl %ecx, 0xC8(%eax)
  movl $0x10007, (%eax)       # CONTEXT_FULL: control, integer, segments
  ret
)");

static_assert(offsetof(CONTEXT, ContextFlags) == 0x00);
static_assert(offsetof(CONTEXT, SegGs) == 0x8C && offsetof(CONTEXT, SegFs) == 0x90);
static_assert(offsetof(CONTEXT, SegEs) == 0x94 && offsetof(CONTEXT, SegDs) == 0x98);
static_assert(offsetof(CONTEXT, Edi) == 0x9C && offsetof(CONTEXT, Esi) == 0xA0);
static_assert(offsetof(CONTEXT, Ebx) == 0xA4 && offsetof(CONTEXT, Edx) == 0xA8);
static_assert(offsetof(CONTEXT, Ecx) == 0xAC && offsetof(CONTEXT, Eax) == 0xB0);
static_assert(offsetof(CONTEXT, Ebp) == 0xB4 && offsetof(CONTEXT, Eip) == 0xB8);
static_assert(offsetof(CONTEXT, SegCs) == 0xBC && offsetof(CONTEXT, EFlags) == 0xC0);
static_assert(offsetof(CONTEXT, Esp) == 0xC4 && offsetof(CONTEXT, SegSs) == 0xC8);
static_assert(CONTEXT_FULL == 0x10007);

void CaptureOwnContext(CONTEXT& context) {
  HvCaptureOwnContextX86(&context);
}

#endif

}  // namespace hv
