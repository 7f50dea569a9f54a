/*
 * Builds report requests for the two kinds of errors. A C++ exception takes the address, registers
 * and stack copy noted at its throw when the note on this thread belongs to the same object;
 * otherwise only the current frame and stack top are recorded. A system exception takes its code,
 * parameters, address and registers from the EXCEPTION_POINTERS the system passed.
 */
#include "crashreport/intercept/win32/exception_requests.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "crashreport/callstack/win32/thread_system.h"
#include "crashreport/intercept/win32/system_fault.h"
#include "crashreport/module/win32/thread_notes.h"
#include "crashreport/report/win32/thread_context.h"

namespace hv {

ReportRequest CxxExceptionRequest(const std::exception_ptr& error, std::uint64_t address) {
  ReportRequest request;
  request.Exception.Object = error;
  request.Exception.Address = address;
  request.Params.ThreadId = GetCurrentThreadId();
  const ThreadNotes* notes = CurrentThreadNotes();
  const ThrowNote* note = notes != nullptr ? &notes->Throw : nullptr;
  // The note counts only when it names this very exception object, the last one thrown on this
  // thread; a different object means the note is of another throw.
  if (note != nullptr && note->Object != nullptr && note->Object == ThrownObject(error)) {
    request.Exception.Address = note->Address;
    request.Exception.RaisedByRuntime = true;
    // A fault raised as a C++ exception is reported as the fault it was.
    if (std::optional<ReportedException> fault = SystemFaultOf(error))
      request.Exception = std::move(*fault);
    // These come from the throw itself, so the report shows the thrower's registers and stack, not
    // the handler's.
    request.Params.Context = note->Registers;
    request.Params.StackPointer = note->StackPointer;
    request.Params.StackTop = notes->StackTop;
    request.StackCopy.assign(notes->StackBuffer.get(), note->StackBytes);
    return request;
  }
  // Without a note, the stack is taken from this function's own frame.
  request.Params.StackPointer = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  request.Params.StackTop = notes != nullptr ? notes->StackTop : CurrentStackTop();
  return request;
}

ReportRequest SystemExceptionRequest(const EXCEPTION_POINTERS& pointers, DWORD thread_id,
                                     std::uintptr_t stack_top) {
  const EXCEPTION_RECORD& record = *pointers.ExceptionRecord;
  ReportRequest request;
  SystemException system;
  system.Code = record.ExceptionCode;
  // Capped at EXCEPTION_MAXIMUM_PARAMETERS (15), the array's size: a record claiming 20 copies
  // only 15.
  const DWORD parameters = std::min<DWORD>(record.NumberParameters, EXCEPTION_MAXIMUM_PARAMETERS);
  for (DWORD i = 0; i < parameters; ++i)
    system.Information.push_back(record.ExceptionInformation[i]);
  request.Exception.System = std::move(system);
  request.Exception.Address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
  const TCrashRegisters registers = RegistersFromContext(*pointers.ContextRecord);
  request.Params.Context = registers;
  request.Params.StackPointer = registers.Sp;
  request.Params.StackTop = stack_top;
  request.Params.ThreadId = thread_id;
  return request;
}

}  // namespace hv
