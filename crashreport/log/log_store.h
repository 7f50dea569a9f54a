#pragma once
// The steps of the report procedure that touch the log file: the duplicate
// check, the version-change rule and storing the report.
#include <functional>
#include <optional>
#include <string>

#include "crashreport/log/log_file.h"
#include "crashreport/options/module_options.h"

namespace hv {

// The four items that make two reports the same error.
struct ReportIdentity {
  std::string Address;  // as item 2.2 writes it
  std::string Module;
  std::string Type;
  std::string Message;
};

// With NoDuplicateReports, true when the log already holds a report of the
// same error; without the option, or without a log, nothing is a duplicate.
bool IsDuplicateReport(const TCrashModuleOptions& options, const std::string& log_file_name,
                       const ReportIdentity& identity);

// True when the last stored report names a version (item 1.3) other than
// the running one; a report without a version changes nothing.
bool VersionChanged(const TLogFile& log, const std::string& current_version);

struct LogStoreEvents {
  // Before saving; false vetoes writing the file.
  std::function<bool()> BeforeSave;
  // After a failure; true asks for another try.
  std::function<bool()> RetryAfterError;
  std::function<void()> AfterSave;
  // An internal warning: the word naming the step and the failure's text.
  std::function<void(const std::string& word, const std::string& message)> Warning;
};

struct StoreRequest {
  std::string LogFileName;
  std::string Report;
  bool Duplicate = false;
  std::string CurrentVersion;  // item 1.3 of the report
};

// With NewVersionClearsLog, deletes the log file when its last report was
// made by another version; with or without SaveLog. A log that cannot be
// read is warned about with the word "Log" and left alone.
void ClearLogOfOtherVersion(const TCrashModuleOptions& options, const StoreRequest& request,
                            const LogStoreEvents& events);

// Stores the report (with SaveLog), keeping LogCapacity reports. Failures
// never escape: they are warned about with the word "Log". With
// SendWholeLog, returns the whole log text to send.
std::optional<std::string> StoreReport(const TCrashModuleOptions& options,
                                       const StoreRequest& request, const LogStoreEvents& events);

}  // namespace hv
