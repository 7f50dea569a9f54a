#pragma once
// What the report procedure asks of the system: threads and their stacks,
// modules, facts about the program and the computer, windows, the
// clipboard, the debugger output, and ending or restarting the process.
#include <cstdint>
#include <memory>
#include <string>

#include "base/date_time.h"
#include "crashreport/callstack/debug_info.h"
#include "crashreport/callstack/modules_list.h"
#include "crashreport/callstack/threads_list.h"
#include "crashreport/flow/report_request.h"
#include "crashreport/report/report_input.h"

namespace hv {

class ReportSystem {
 public:
  virtual ~ReportSystem() = default;

  virtual DateTime Now() = 0;  // local time
  virtual std::unique_ptr<TCrashThreadsSnapshot> SnapshotThreads() = 0;
  virtual TCrashModulesList& Modules() = 0;
  virtual std::uintptr_t MainModule() = 0;

  // The stack of the exception's thread (from the exception address, over
  // the stack copy of the request when it has one) and its creator's.
  virtual void ScanExceptionThread(const ReportRequest& request, std::uint64_t address,
                                   const TCrashThreadsSnapshot& threads, ReportCallStack& into) = 0;
  // Every other thread the call-stack options include, each stopped while
  // it is read.
  virtual void ScanOtherThreads(std::uint32_t exception_thread,
                                const TCrashThreadsSnapshot& threads,
                                CallStackFlagSet call_stack_flags, ReportCallStack& into) = 0;
  // The threads BehaviourFlags ask to pause for the report, never the
  // calling thread nor the exception's; resumed by ResumePausedThreads.
  virtual void PauseThreads(const TCrashThreadsSnapshot& threads, BehaviourFlagSet behaviour_flags,
                            std::uint32_t exception_thread) = 0;
  virtual void ResumePausedThreads() = 0;

  // The program, the computer, the active windows and the CPU state of the
  // report, and the names of the module the exception arose in.
  virtual void ReadFacts(const ReportRequest& request, ReportInput& input) = 0;

  virtual std::string LogFileName(const TCrashModuleOptions& options, bool for_reading) = 0;
  // The filter's message box: information icon, topmost, task-modal.
  virtual void ShowFilterMessage(const std::string& caption, const std::string& text) = 0;
  // The "Error." box of a delivery failure while the progress window
  // shows: error icon, topmost, task-modal.
  virtual void ShowErrorBox(const std::string& text) = 0;
  virtual void PutOnClipboard(const std::string& text) = 0;
  virtual void DebugOutput(const std::string& text) = 0;
  // AfterErrorAction 1 starts the program again with its command line in
  // the start-up folder; then (1 and 0 alike) the process ends at once with
  // exit code 1, also when the new process did not start.
  virtual void EndAfterError(std::uint8_t action, const std::string& startup_directory) = 0;
};

}  // namespace hv
