#pragma once
// The note taken at a C++ throw, on the throwing thread, before the
// runtime looks for a handler.
namespace hv {

// `return_address`: where the throwing call returns to; `caller_stack`: the
// thrower's stack pointer at the call. Never throws, never allocates.
void NoteThrow(const void* object, const void* return_address, const void* caller_stack) noexcept;

}  // namespace hv
