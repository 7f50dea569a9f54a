#pragma once
// How the call-stack entries of a report are chosen and grouped by thread:
// the same rules for the report's table and the dialog's list.
#include <cstdint>
#include <string>

#include "crashreport/callstack/debug_info.h"
#include "crashreport/options/module_options.h"

namespace hv {

// Kind 4 always, kinds 2 and 3 as the call-stack options say, never 0 or 1.
bool IsShownEntry(const TCrashDebugInfo& entry, CallStackFlagSet call_stack_flags);

// Entries of one thread's stack, or of one creator's saved stack.
bool SameThreadGroup(const TCrashDebugInfo& a, const TCrashDebugInfo& b);

// The end of the exception thread's group, which the list starts with.
std::size_t ExceptionGroupEnd(const TCrashStackList& entries);

// The text naming the group of entries[index]: exception, running or
// calling thread.
CrashText ThreadGroupKindText(const TCrashStackList& entries, std::size_t index,
                              std::size_t exception_group_end);

// The Address cell: empty for an inlined routine, whose address is its
// caller's.
std::string AddressCellText(const TCrashDebugInfo& entry, int digits);

// The Line cell: the line number, with ShowLineOffsets followed by the
// line offset in brackets; empty without a line.
std::string LineCellText(const TCrashDebugInfo& entry, CallStackFlagSet call_stack_flags);

// " Exception Thread: ID=12; Priority=0; Class=; [Main]" and the like.
std::string ThreadHeadingText(const TCrashModuleOptions& options, CrashText kind_text,
                              std::uint32_t thread_id, const TCrashThreadSummaries* threads);

}  // namespace hv
