#include "tests/call_stack/subject_chain.h"
#include "tests/call_stack/subject_inline.h"

namespace hv::call_stack_subject {

__attribute__((noipa)) int ChainMiddle(int depth) {
  TCrashSubject::ChainInnermost(depth + 1);  // MARK:middle-calls-innermost
  sink = depth;
  return depth;
}

__attribute__((noipa)) int ChainThroughInlined(int depth) {
  InlinedOuter(depth + 1);  // MARK:middle-calls-inlined
  sink = depth;
  return depth;
}

}  // namespace hv::call_stack_subject
