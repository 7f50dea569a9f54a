#pragma once
// What the layers above the module's life add to it. The module keeps the
// state, lists, lock and report flow of the process; it does not know how
// exceptions reach it. The interception (intercept/) is made at
// "CrashHook.Init", installed as the last part of "CrashLog.Init" once the
// module is about to go active, and removed at "CrashLog.Done"; the hang
// watch (hang/) runs while the options ask for it. The program's start-up
// (intercept/win32/crash_log_startup.cpp) hands them over.
#include <functional>
#include <memory>

#include "crashreport/callstack/debug_info.h"

namespace hv {

class TCrashLog;

class Interception {
 public:
  virtual ~Interception() = default;
  // The program's hooks: its runtime's, the system's exception dispatch,
  // its thread functions, the routines its build-time hook table names.
  virtual void Install(TCrashLog& log, const TCrashModuleInfo& program) = 0;
  // Everything Install changed, put back.
  virtual void Remove() noexcept = 0;
};

class HangWatch {
 public:
  virtual ~HangWatch() = default;
};

struct ModulePlugs {
  std::function<std::unique_ptr<Interception>()> MakeInterception;
  std::function<std::unique_ptr<HangWatch>(TCrashLog& log)> StartHangWatch;
};

}  // namespace hv
