#pragma once
// The crash-reporting module of the program: started before the program's
// own code (intercept/win32/crash_log_startup.cpp), it receives every
// exception no program code handles from its interception, runs one report
// at a time (the dispatch step) and then lets the program go on, ends it or
// restarts it. It owns its options, lists, report flow and threads from
// start-up to shutdown; the interception and the hang watch plug into it
// (module_plugs.h).
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "crashreport/callstack/modules_list.h"
#include "crashreport/callstack/threads_list.h"
#include "crashreport/callstack/win32/module_source.h"
#include "crashreport/callstack/win32/thread_system.h"
#include "crashreport/flow/crash_events.h"
#include "crashreport/flow/crash_state.h"
#include "crashreport/flow/delivery_output.h"
#include "crashreport/flow/report_plugs.h"
#include "crashreport/flow/report_procedure.h"
#include "crashreport/flow/win32/win32_report_system.h"
#include "crashreport/module/win32/module_plugs.h"
#include "crashreport/module/win32/report_lock.h"
#include "crashreport/module/win32/shared_block.h"

namespace hv {

// The thread functions as the system exports them: the module's own
// threads are made and resumed past its thread hooks.
struct RealThreadFunctions {
  decltype(&::CreateThread) CreateThread = nullptr;
  decltype(&::ResumeThread) ResumeThread = nullptr;
  decltype(&::ExitThread) ExitThread = nullptr;
};

class TCrashLog {
 public:
  TCrashLog(const TCrashLog&) = delete;
  TCrashLog& operator=(const TCrashLog&) = delete;
  ~TCrashLog();

  // The running module; null before start-up, after shutdown and in a
  // program without build-time data.
  static TCrashLog* Active() noexcept;
  // The start-up steps ("CrashCore.Init", "CrashHook.Init", "CrashLog.Init")
  // and the shutdown steps (their ".Done" counterparts in reverse order).
  static void Start(ModulePlugs plugs) noexcept;
  static void Stop() noexcept;

  // The dispatch step: serialises reports, runs the report procedure on a
  // report thread while the calling thread waits (the main thread handling
  // its window messages meanwhile). 0: dealt with; 1: the caller's default
  // handling shall run.
  std::uint8_t Dispatch(ReportRequest request) noexcept;
  // The runtime's unhandled-exception procedure: reports unless the address
  // was just reported, then ends the exception's thread with exit code 1,
  // or the process when it is the main thread. Returns only after ending
  // another thread than the calling one.
  void Unhandled(ReportRequest request) noexcept;

  TCrashThreadsList& Threads() noexcept { return threads_; }
  const RealThreadFunctions& Real() const noexcept { return real_; }
  DWORD MainThreadId() const noexcept { return main_thread_id_; }
  HANDLE MainThread() const noexcept { return main_thread_.get(); }
  std::uintptr_t MainStackTop() const noexcept { return main_stack_top_; }
  ReportLock& Lock() noexcept { return lock_; }
  // A part of the module that failed (the report goes on without it): to
  // the debugger output and the journal beside the program's log.
  void InternalWarning(const std::string& text) noexcept;

  // The program's own options (the main module's).
  TCrashModuleOptionsEx& MainOptions();

  // Plug points of a program that links the error dialog: the dialog in
  // place of the plain message box, and its progress window for delivery.
  void SetReportDialog(std::unique_ptr<ReportDialog> dialog);
  void SetDeliveryProgressWindow(ProgressWindowOpener open_progress);
  TCrashLogList& Receivers() noexcept { return receivers_; }
  TCrashLogProcedures& Procedures() noexcept { return procedures_; }

  // Forces the after-error action (0 terminate, 1 restart) after the
  // current report.
  void SetAfterErrorAction(std::uint8_t action);

 private:
  TCrashLog();

  void CoreInit();
  void HookInit();
  void LogInit();
  void LogDone() noexcept;
  void HookDone() noexcept;
  void WatchHangs(bool start);

  // CrashCore
  ReportLock lock_;
  CrashLogState state_;
  TCrashLogList receivers_;
  TCrashLogProcedures procedures_;
  TCrashLogEvents events_{receivers_, procedures_};
  RealThreadFunctions real_;

  // CrashHook
  ModulePlugs plugs_;
  std::unique_ptr<Interception> interception_;

  // CrashLog
  Win32ThreadSystem thread_system_;
  TCrashThreadsList threads_{thread_system_};
  Win32ModuleSource module_source_{ReadPublishedOptions};
  TCrashModulesList modules_{&module_source_};
  DWORD main_thread_id_ = 0;
  win32::ScopedKernelHandle main_thread_;
  std::uintptr_t main_stack_top_ = 0;
  std::unique_ptr<ModuleSharedBlock> shared_block_;
  std::unique_ptr<ReportDialog> dialog_;
  std::unique_ptr<DeliveryOutput> delivery_;
  std::unique_ptr<Win32ReportSystem> system_;
  std::unique_ptr<TCrashReportProcedure> procedure_;
  std::unique_ptr<HangWatch> hang_watch_;
  bool windowed_ = true;  // a program of the windows subsystem
  bool interception_installed_ = false;
  bool handler_installed_ = false;
};

// The program's own options, for the program to change at run time.
// Fails when the module is not active (the program carries no build-time
// data).
TCrashModuleOptionsEx& CurrentCrashLogOptions();

}  // namespace hv
