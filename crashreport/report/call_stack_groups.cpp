#include "crashreport/report/call_stack_groups.h"

#include <algorithm>

namespace hv {

bool IsShownEntry(const TCrashDebugInfo& entry, std::uint8_t call_stack_flags) {
  switch (entry.EntryKind) {
    case entry_kind::kSymbolTable: return true;
    case entry_kind::kExportName: return (call_stack_flags & ShowExportNames) != 0;
    case entry_kind::kQualifiedExportName: return (call_stack_flags & ShowPackageNames) != 0;
    default: return false;
  }
}

bool SameThreadGroup(const TCrashDebugInfo& a, const TCrashDebugInfo& b) {
  return a.ThreadId == b.ThreadId && a.Running == b.Running;
}

std::size_t ExceptionGroupEnd(const TCrashStackList& entries) {
  std::size_t end = 0;
  while (end < entries.size() && SameThreadGroup(entries[end], entries.front())) ++end;
  return end;
}

int ThreadGroupKindText(const TCrashStackList& entries, std::size_t index,
                        std::size_t exception_group_end) {
  if (index < exception_group_end) return crash_text::kExceptionThread;
  return entries[index].Running != 0 ? crash_text::kRunningThread : crash_text::kCallingThread;
}

std::string LineCellText(const TCrashDebugInfo& entry, std::uint8_t call_stack_flags) {
  if (entry.Line == 0) return {};
  std::string cell = std::to_string(entry.Line);
  if ((call_stack_flags & ShowLineOffsets) != 0) cell += "[" + std::to_string(entry.LineOffset) + "]";
  return cell;
}

std::string ThreadHeadingText(const TCrashModuleOptions& options, int kind_text,
                              std::uint32_t thread_id, const TCrashThreadSummaries* threads) {
  const TCrashThreadSummary* thread = nullptr;
  if (threads != nullptr) {
    const auto found =
        std::find_if(threads->begin(), threads->end(),
                     [&](const TCrashThreadSummary& t) { return t.ThreadId == thread_id; });
    if (found != threads->end()) thread = &*found;
  }
  std::string text =
      " " + options.Text(kind_text) + ": " + options.Text(crash_text::kId) + "=" +
      std::to_string(thread_id) + "; " + options.Text(crash_text::kPriority) + "=" +
      (thread != nullptr && thread->Priority ? std::to_string(*thread->Priority) : "??") + "; " +
      options.Text(crash_text::kThreadClass) + "=" + (thread != nullptr ? thread->ClassName : "");
  if (thread != nullptr && thread->MainThread)
    text += "; [" + options.Text(crash_text::kMain) + "]";
  return text;
}

}  // namespace hv
