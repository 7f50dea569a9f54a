#pragma once
// The report procedure's view of Windows: threads, stacks, modules, facts,
// message boxes, the clipboard, the module's internal messages (debugger
// output and the journal beside the program's log) and the process's end.
#include <windows.h>

#include <vector>

#include "crashreport/callstack/win32/thread_system.h"
#include "crashreport/flow/report_system.h"
#include "crashreport/options/module_options.h"
#include "platform/windows/suspended_thread.h"

namespace hv {

class Win32ReportSystem : public ReportSystem {
 public:
  // The journal lies beside the log that `program_options` (the program's
  // own, as they are now) name.
  Win32ReportSystem(TCrashThreadsList& threads, Win32ThreadSystem& thread_system,
                    TCrashModulesList& modules, const TCrashModuleOptions& program_options);

  DateTime Now() override;
  std::unique_ptr<TCrashThreadsSnapshot> SnapshotThreads() override;
  TCrashModulesList& Modules() override { return modules_; }
  std::uintptr_t MainModule() override;
  void ScanExceptionThread(const ReportRequest& request, std::uint64_t address,
                           const TCrashThreadsSnapshot& threads, ReportCallStack& into) override;
  void ScanOtherThreads(std::uint32_t exception_thread, const TCrashThreadsSnapshot& threads,
                        CallStackFlagSet call_stack_flags, ReportCallStack& into) override;
  void PauseThreads(const TCrashThreadsSnapshot& threads, BehaviourFlagSet behaviour_flags,
                    std::uint32_t exception_thread) override;
  void ResumePausedThreads() override;
  void ReadFacts(const ReportRequest& request, ReportInput& input) override;
  std::string LogFileName(const TCrashModuleOptions& options, bool for_reading) override;
  void ShowFilterMessage(const std::string& caption, const std::string& text) override;
  void ShowErrorBox(const std::string& text) override;
  void PutOnClipboard(const std::string& text) override;
  void DebugOutput(const std::string& text) override;
  void EndAfterError(std::uint8_t action, const std::string& startup_directory) override;

 private:
  TCrashThreadsList& threads_;
  Win32ThreadSystem& thread_system_;
  TCrashModulesList& modules_;
  TCrashModuleOptions journal_options_;
  std::string computer_name_;
  std::vector<win32::ScopedPausedThread> paused_;
};

}  // namespace hv
