#pragma once
// The crash-loop rule: with RecordErrorTimes, the time of each report is
// kept (ErrorTimes, at most CrashLoopCount of them); when the list is full
// and its oldest and newest times lie within CrashLoopMinutes, the program
// is ended (or restarted) after the report.
#include <optional>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "crashreport/options/module_options.h"

namespace hv {

// ErrorTimes entries are written and read in one fixed form,
// "yyyy-mm-dd hh:nn:ss.zzz", whatever the regional settings: the rule
// compares them, and a report's time must not depend on them.
std::string ErrorTimeText(const DateTime& time);
std::optional<DateTime> ParseErrorTime(const std::string& text);

// Appends the time; drops the oldest while more than `count` remain.
void RecordErrorTime(std::vector<std::string>& error_times, const DateTime& time, int count);

// True when the list holds exactly CrashLoopCount entries spanning at most
// CrashLoopMinutes (only with RecordErrorTimes).
bool CrashLoopReached(const TCrashModuleOptions& options,
                      const std::vector<std::string>& error_times);

}  // namespace hv
