#pragma once
// Routines of the call-stack subject that the compiler must inline: their
// code lies inside the routine that calls them, so no frame of their own is
// on the stack and only the debugging information tells them apart.
#include "tests/call_stack/subject_chain.h"

namespace hv::call_stack_subject {

__attribute__((always_inline)) inline void InlinedInner(int depth) {
  TCrashSubject::ChainInnermost(depth + 1);  // MARK:inlined-inner-calls-innermost
  sink = depth;
}

__attribute__((always_inline)) inline void InlinedOuter(int depth) {
  InlinedInner(depth + 1);  // MARK:inlined-outer-calls-inner
  sink = depth;
}

}  // namespace hv::call_stack_subject
