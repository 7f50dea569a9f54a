#include "crashreport/module/win32/thread_notes.h"

#include <cstring>
#include <new>

#include "crashreport/callstack/stack_scan.h"
#include "crashreport/callstack/win32/thread_system.h"
#include "crashreport/report/win32/thread_context.h"

namespace hv {
namespace {

// Fiber-local storage: its callback frees a thread's notes when the thread
// ends, and reading it never allocates (a throw of std::bad_alloc must not
// need memory to be noted).
DWORD notes_index = FLS_OUT_OF_INDEXES;

void WINAPI FreeNotes(void* notes) {
  delete static_cast<ThreadNotes*>(notes);
}

}  // namespace

bool StartThreadNotes() {
  if (notes_index == FLS_OUT_OF_INDEXES) notes_index = FlsAlloc(FreeNotes);
  return notes_index != FLS_OUT_OF_INDEXES;
}

void StopThreadNotes() {
  if (notes_index == FLS_OUT_OF_INDEXES) return;
  FlsFree(notes_index);  // frees every thread's notes through the callback
  notes_index = FLS_OUT_OF_INDEXES;
}

ThreadNotes* CurrentThreadNotes(bool create) noexcept {
  if (notes_index == FLS_OUT_OF_INDEXES) return nullptr;
  const DWORD error = GetLastError();
  auto* notes = static_cast<ThreadNotes*>(FlsGetValue(notes_index));
  if (notes == nullptr && create) {
    notes = new (std::nothrow) ThreadNotes;
    if (notes != nullptr) {
      notes->StackTop = CurrentStackTop();
      notes->StackBuffer.reset(new (std::nothrow) char[kMaxScannedStackBytes]);
      FlsSetValue(notes_index, notes);
    }
  }
  SetLastError(error);
  return notes;
}

const void* ThrownObject(const std::exception_ptr& error) noexcept {
  static_assert(sizeof(std::exception_ptr) == sizeof(void*));
  const void* object = nullptr;
  std::memcpy(&object, &error, sizeof object);
  return object;
}

}  // namespace hv
