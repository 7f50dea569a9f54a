#pragma once
// The routines of the call-stack subject, in two source files, none inlined
// and none ending in a tail call, so that each leaves its return address on
// the stack (subject_inline.h holds the ones that are inlined).
namespace hv::call_stack_subject {

class TCrashSubject {
 public:
  static int ChainOuter(int depth);
  static void ChainInnermost(int depth);
  static void StartWorker();
};

int ChainMiddle(int depth);
// Calls the innermost through two routines inlined into it.
int ChainThroughInlined(int depth);
// The routine the library without build-time data calls back.
void ChainCallback(int depth);

// Keeps results alive so that no call becomes a jump.
extern volatile int sink;

}  // namespace hv::call_stack_subject
