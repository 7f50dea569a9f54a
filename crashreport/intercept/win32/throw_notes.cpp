/*
 * Records a C++ throw on the throwing thread: the thrown object, the throw's return address, the
 * registers and a copy of the caller's stack up to the thread's stack top. A report can use these
 * later when the same object reaches it.
 */
#include "crashreport/intercept/win32/throw_notes.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "crashreport/callstack/stack_scan.h"
#include "crashreport/module/win32/crash_log.h"
#include "crashreport/module/win32/thread_notes.h"
#include "crashreport/report/win32/thread_context.h"

namespace hv {

void NoteThrow(const void* object, const void* return_address, const void* caller_stack) noexcept {
  if (TCrashLog::Active() == nullptr) return;
  ThreadNotes* notes = CurrentThreadNotes();
  if (notes == nullptr || notes->Busy) return;
  // A fault being raised has already noted its registers and stack. Only the object is attached,
  // and the flag is cleared so the next throw is noted in full.
  if (notes->FaultRaising) {
    notes->FaultRaising = false;
    notes->Throw.Object = object;
    return;
  }
  const DWORD error = GetLastError();
  CONTEXT context;
  std::memset(&context, 0, sizeof context);
  CaptureOwnContext(context);
  ThrowNote& note = notes->Throw;
  note.Object = object;
  note.Address = reinterpret_cast<std::uintptr_t>(return_address);
  note.Registers = RegistersFromContext(context);
  note.Registers.Ip = note.Address;
  note.StackPointer = reinterpret_cast<std::uintptr_t>(caller_stack);
  note.Registers.Sp = note.StackPointer;
  note.StackBytes = 0;
  // For example, a stack top of 0x5000 and a stack pointer of 0x4000 copy 0x1000 bytes, unless
  // that exceeds kMaxScannedStackBytes.
  if (notes->StackBuffer && notes->StackTop > note.StackPointer) {
    note.StackBytes = static_cast<std::size_t>(
        std::min<std::uintptr_t>(notes->StackTop - note.StackPointer, kMaxScannedStackBytes));
    std::memcpy(notes->StackBuffer.get(), caller_stack, note.StackBytes);
  }
  SetLastError(error);
}

}  // namespace hv
