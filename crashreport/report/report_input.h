#pragma once
// Everything one report text is built from.
#include <optional>
#include <string>

#include "base/date_time.h"
#include "crashreport/callstack/debug_info.h"
#include "crashreport/callstack/modules_list.h"
#include "crashreport/machine/cpu_architecture.h"
#include "crashreport/options/module_options.h"
#include "crashreport/report/cpu_state.h"
#include "crashreport/report/exception_facts.h"
#include "crashreport/report/system_facts.h"

namespace hv {

struct ActiveControlFacts {
  std::string FormClass;  // window class of the foreground window
  std::string FormText;
  std::string ControlClass;  // the focused control
  std::string ControlText;
};

struct ReportInput {
  const TCrashModuleOptions* Options = nullptr;
  CpuArchitecture Architecture = kNativeArchitecture;
  ApplicationFacts Application;
  SystemFacts System;
  DateTime StartTime;                 // local time the module started
  std::optional<DateTime> BuildDate;  // UTC, from the build-time data
  DateTime ReportTime;                // local time the report started
  ExceptionFacts Exception;
  ActiveControlFacts Controls;
  std::string OtherText;    // from a custom-data receiver
  std::string RequestText;  // the steps the user typed
  const TCrashStackList* CallStack = nullptr;
  const TCrashThreadSummaries* Threads = nullptr;
  const TCrashModulesList* Modules = nullptr;
  CpuSnapshot Cpu;
};

}  // namespace hv
