#pragma once
// What the module keeps per thread: the re-entry guard of the dispatch
// step, the mark of the thread that runs a report, and what was noted at
// the thread's last C++ throw (the object, where it was thrown, the
// registers and a copy of the stack then: by the time the exception reaches
// an application handler, the stack has been unwound and reused).
#include <windows.h>

#include <cstdint>
#include <exception>
#include <memory>

#include "crashreport/flow/reported_exception.h"
#include "crashreport/report/cpu_state.h"

namespace hv {

struct ThrowNote {
  const void* Object = nullptr;  // the thrown object, as the runtime holds it
  std::uint64_t Address = 0;     // where the throwing call returns to
  TCrashRegisters Registers;
  std::uint64_t StackPointer = 0;  // at the throwing call
  std::size_t StackBytes = 0;      // copied into the stack buffer
};

struct ThreadNotes {
  // An OS fault is on its way to be raised as a C++ exception: the throw
  // note already holds the fault's registers and stack, which the throw of
  // the exception object keeps.
  bool FaultRaising = false;
  SystemException Fault;           // what is being raised
  std::uint64_t FaultAddress = 0;  // where it happened
  bool Busy = false;               // inside the dispatch step
  bool Reporting = false;          // a thread of the module (the resume hook leaves it alone)
  bool ReportThread = false;       // runs a report procedure
  std::uintptr_t StackTop = 0;
  ThrowNote Throw;
  std::unique_ptr<char[]> StackBuffer;  // kMaxScannedStackBytes
};

// Creates the per-thread storage (start-up) and frees it (shutdown).
bool StartThreadNotes();
void StopThreadNotes();

// The calling thread's notes, made on first use; null when there is no
// memory for them (or before start-up). Never allocates with `create` false.
ThreadNotes* CurrentThreadNotes(bool create = true) noexcept;

// The thrown object an exception_ptr holds: libstdc++'s exception_ptr is,
// by its ABI, the address of the thrown object.
const void* ThrownObject(const std::exception_ptr& error) noexcept;

}  // namespace hv
