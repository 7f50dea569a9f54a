/*
 * Chooses which call-stack entries a report shows, splits them into thread groups, and formats
 * each entry's cells and each group's heading. A group is a run of consecutive entries that share
 * ThreadId and Running. The run at the front of the list belongs to the exception thread, so
 * ExceptionGroupEnd is computed once and passed to ThreadGroupKindText for every group start. The
 * helpers keep no state.
 */
#include "crashreport/report/call_stack_groups.h"

#include <algorithm>

#include "crashreport/machine/hex_text.h"

namespace hv {

bool IsShownEntry(const TCrashDebugInfo& entry, CallStackFlagSet call_stack_flags) {
  switch (entry.EntryKind) {
    case entry_kind::kSymbolTable: return true;
    case entry_kind::kExportName: return call_stack_flags.Has(CallStackFlag::kShowExportNames);
    case entry_kind::kQualifiedExportName:
      return call_stack_flags.Has(CallStackFlag::kShowPackageNames);
    default: return false;
  }
}

bool SameThreadGroup(const TCrashDebugInfo& a, const TCrashDebugInfo& b) {
  return a.ThreadId == b.ThreadId && a.Running == b.Running;
}

// Counts the leading entries whose thread and Running flag match the first entry's. Hidden entries
// count too, since IsShownEntry is not consulted. An empty list gives 0, and the size test stops
// the loop before front() is reached.
std::size_t ExceptionGroupEnd(const TCrashStackList& entries) {
  std::size_t end = 0;
  while (end < entries.size() && SameThreadGroup(entries[end], entries.front())) ++end;
  return end;
}

CrashText ThreadGroupKindText(const TCrashStackList& entries, std::size_t index,
                              std::size_t exception_group_end) {
  if (index < exception_group_end) return CrashText::kExceptionThread;
  // Outside the exception group, a nonzero Running gives the running-thread text and zero gives
  // the calling-thread text.
  return entries[index].Running != 0 ? CrashText::kRunningThread : CrashText::kCallingThread;
}

std::string AddressCellText(const TCrashDebugInfo& entry, int digits) {
  return entry.Inlined ? std::string() : HexText(entry.Address, digits);
}

std::string LineCellText(const TCrashDebugInfo& entry, CallStackFlagSet call_stack_flags) {
  if (entry.Line == 0) return {};
  std::string cell = std::to_string(entry.Line);
  if (call_stack_flags.Has(CallStackFlag::kShowLineOffsets))
    cell += "[" + std::to_string(entry.LineOffset) + "]";
  return cell;
}

std::string ThreadHeadingText(const TCrashModuleOptions& options, CrashText kind_text,
                              std::uint32_t thread_id, const TCrashThreadSummaries* threads) {
  const TCrashThreadSummary* thread = nullptr;
  if (threads != nullptr) {
    const auto found =
        std::find_if(threads->begin(), threads->end(),
                     [&](const TCrashThreadSummary& t) { return t.ThreadId == thread_id; });
    if (found != threads->end()) thread = &*found;
  }
  std::string text =
      " " + options.Text(kind_text) + ": " + options.Text(CrashText::kId) + "=" +
      std::to_string(thread_id) + "; " + options.Text(CrashText::kPriority) + "=" +
      (thread != nullptr && thread->Priority ? std::to_string(*thread->Priority) : "??") + "; " +
      options.Text(CrashText::kThreadClass) + "=" + (thread != nullptr ? thread->ClassName : "");
  if (thread != nullptr && thread->MainThread) text += "; [" + options.Text(CrashText::kMain) + "]";
  return text;
}

}  // namespace hv
