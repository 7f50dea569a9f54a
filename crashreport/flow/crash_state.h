#pragma once
// The process-wide state of the module, created at start-up and freed at
// shutdown. Reports are serialised by the report lock; what they change is
// only touched under it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "crashreport/options/module_options.h"

namespace hv {

struct CrashLogState {
  // The step the report procedure is in (stage_code.h); 0 between reports.
  std::atomic<int> StageCode{0};
  // Reports made in this run.
  int ErrorCount = 0;
  // Report times for the crash-loop rule.
  std::vector<std::string> ErrorTimes;
  // The address of the last report: the unhandled-exception procedure does
  // not report the same address twice.
  std::atomic<std::uint64_t> LastReportedAddress{0};
  // The options of the module the current report is about.
  TCrashModuleOptionsEx CurrentOptions{std::string(), false};
  DateTime StartTime;            // local time the module started
  std::string StartupDirectory;  // the current folder then: a restart starts there
  // The user (terminate/restart) or the crash-loop rule asked to end the
  // program after the report; confirmed once ActionEvent 8 let it.
  bool AfterErrorRequested = false;
  bool AfterErrorConfirmed = false;
};

}  // namespace hv
