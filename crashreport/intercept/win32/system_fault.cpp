#include "crashreport/intercept/win32/system_fault.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "crashreport/callstack/stack_scan.h"
#include "crashreport/machine/cpu_architecture.h"
#include "crashreport/module/win32/crash_log.h"
#include "crashreport/module/win32/thread_notes.h"
#include "crashreport/report/exception_facts.h"
#include "crashreport/report/win32/thread_context.h"
#include "platform/fault_boundary.h"

// The raise routine: pushes the address the vectored handler left in the
// accumulator as a return address and goes on in HvThrowSystemFault, so the
// stack reads as if the faulting instruction had called it.
#if defined(_WIN64)
// The faulting code's stack may have any alignment (a leaf routine's or a
// prologue's), and the x64 convention wants it 16-byte aligned at every
// call: the second routine keeps the caller's stack in a frame pointer its
// unwind data names, so the unwinder finds the pushed return address
// whatever the alignment below it.
asm(R"(
  .text
  .globl HvRaiseSystemFault
  .def HvRaiseSystemFault; .scl 2; .type 32; .endef
HvRaiseSystemFault:
  pushq %rax
  jmp HvRaiseSystemFaultAligned
  .def HvRaiseSystemFaultAligned; .scl 3; .type 32; .endef
  .seh_proc HvRaiseSystemFaultAligned
HvRaiseSystemFaultAligned:
  pushq %rbp
  .seh_pushreg %rbp
  movq %rsp, %rbp
  .seh_setframe %rbp, 0
  .seh_endprologue
  andq $-16, %rsp
  subq $32, %rsp
  call HvThrowSystemFault
  int3
  .seh_endproc
)");
#else
asm(R"(
  .text
  .globl _HvRaiseSystemFault
  .def _HvRaiseSystemFault; .scl 2; .type 32; .endef
_HvRaiseSystemFault:
  pushl %eax
  jmp _HvThrowSystemFault
)");
#endif

extern "C" void HvRaiseSystemFault();

namespace hv {
namespace {

// The faults a C++ exception can stand for. A stack overflow is not among
// them (its thread has no stack left to unwind on), nor are the
// debugger's breakpoints and single steps.
bool Raisable(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK: return true;
    default: return false;
  }
}

// Only the program's own code has the unwind tables and landing pads that
// cover a faulting instruction.
bool InProgramCode(const void* address) {
  HMODULE module = nullptr;
  return GetModuleHandleExA(
             GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
             static_cast<LPCSTR>(address), &module) &&
         module == GetModuleHandleA(nullptr);
}

// The fault's registers and stack, kept for its report as a throw's are.
void NoteFault(ThreadNotes& notes, const EXCEPTION_RECORD& record, const CONTEXT& context) {
  SystemException fault;
  fault.Code = record.ExceptionCode;
  const DWORD parameters = std::min<DWORD>(record.NumberParameters, EXCEPTION_MAXIMUM_PARAMETERS);
  for (DWORD i = 0; i < parameters; ++i)
    fault.Information.push_back(record.ExceptionInformation[i]);
  notes.Fault = std::move(fault);
  notes.FaultAddress = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
  ThrowNote& note = notes.Throw;
  note.Object = nullptr;  // the exception object, once it is thrown
  note.Address = notes.FaultAddress;
  note.Registers = RegistersFromContext(context);
  note.StackPointer = note.Registers.Sp;
  note.StackBytes = 0;
  if (notes.StackBuffer && notes.StackTop > note.StackPointer) {
    note.StackBytes = static_cast<std::size_t>(
        std::min<std::uint64_t>(notes.StackTop - note.StackPointer, kMaxScannedStackBytes));
    std::memcpy(notes.StackBuffer.get(),
                reinterpret_cast<const void*>(static_cast<std::uintptr_t>(note.StackPointer)),
                note.StackBytes);
  }
  notes.FaultRaising = true;
}

}  // namespace

ESystemFault::ESystemFault(SystemException fault, std::uint64_t address)
    : Exception(ExceptionMessageText(
          ReportedExceptionFacts({nullptr, fault, address, false, false}), kNativeArchitecture)),
      fault_(std::move(fault)),
      address_(address) {}

bool RaiseAsCxxException(EXCEPTION_POINTERS& pointers) noexcept {
  const EXCEPTION_RECORD& record = *pointers.ExceptionRecord;
  if (TCrashLog::Active() == nullptr || !FaultBoundary::Inside() ||
      !Raisable(record.ExceptionCode) || (record.ExceptionFlags & EXCEPTION_NONCONTINUABLE) != 0 ||
      !InProgramCode(record.ExceptionAddress)) {
    return false;
  }
  ThreadNotes* notes = CurrentThreadNotes(false);
  if (notes == nullptr || notes->Busy || notes->FaultRaising) return false;
  CONTEXT& context = *pointers.ContextRecord;
  try {
    NoteFault(*notes, record, context);
  } catch (...) {
    return false;
  }
  // One past the faulting instruction's start: the unwinder looks a return
  // address up one byte before it, and finds the faulting instruction.
  const auto resume = reinterpret_cast<std::uintptr_t>(&HvRaiseSystemFault);
#if defined(_WIN64)
  context.Rax = context.Rip + 1;
  context.Rip = resume;
#else
  context.Eax = context.Eip + 1;
  context.Eip = resume;
#endif
  return true;
}

std::optional<ReportedException> SystemFaultOf(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ESystemFault& fault) {
    return ReportedException{error, fault.Fault(), fault.Address(), false, false};
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace hv

// Where the raise routine goes on: throws the fault noted for this thread.
extern "C" [[noreturn]] void HvThrowSystemFault() {
  const hv::ThreadNotes* notes = hv::CurrentThreadNotes(false);
  throw hv::ESystemFault(notes->Fault, notes->FaultAddress);
}
