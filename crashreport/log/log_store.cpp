/*
 * Runs the report steps that use the log file, each with its own TLogFile. IsDuplicateReport opens
 * the log read-only and looks for a report whose items 2.2 to 2.5 match the identity.
 * ClearLogOfOtherVersion reads item 1.3 of the last report and deletes the file when it differs.
 * StoreReport opens, adds, captures the text and saves, retrying while the caller asks.
 */
#include "crashreport/log/log_store.h"

#include "platform/file_operations.h"

namespace hv {

bool IsDuplicateReport(const TCrashModuleOptions& options, const std::string& log_file_name,
                       const ReportIdentity& identity) {
  if (!options.LogFlags().Has(LogFlag::kNoDuplicateReports)) return false;
  TLogFile log;
  // A failed Open is not caught here and reaches the caller.
  log.Open(log_file_name, true);
  return log.Find({"2.2", "2.3", "2.4", "2.5"},
                  {identity.Address, identity.Module, identity.Type, identity.Message});
}

bool VersionChanged(const TLogFile& log, const std::string& current_version) {
  if (log.Count() == 0) return false;
  const std::string stored = log.ReadItem(log.Count() - 1, "1.3");
  return !stored.empty() && stored != current_version;
}

void ClearLogOfOtherVersion(const TCrashModuleOptions& options, const StoreRequest& request,
                            const LogStoreEvents& events) {
  if (!options.LogFlags().Has(LogFlag::kNewVersionClearsLog)) return;
  try {
    TLogFile log;
    log.Open(request.LogFileName, true);
    const bool changed = VersionChanged(log, request.CurrentVersion);
    log.Close();
    if (changed) static_cast<void>(RemoveFile(request.LogFileName));
  } catch (const std::exception& error) {
    if (events.Warning) events.Warning("Log", error.what());
  }
}

std::optional<std::string> StoreReport(const TCrashModuleOptions& options,
                                       const StoreRequest& request, const LogStoreEvents& events) {
  if (!options.SaveLog()) return std::nullopt;
  // BeforeSave is asked once, before any try; a veto skips only Save, so Add and the whole-log
  // text still happen.
  const bool write = !events.BeforeSave || events.BeforeSave();
  std::optional<std::string> whole_log;
  for (;;) {
    try {
      TLogFile log;
      log.Open(request.LogFileName, false);
      // A duplicate is not added, but the log is still saved and its text still returned.
      if (!request.Duplicate) log.Add(request.Report, options.LogCapacity());
      if (options.SendFlags().Has(SendFlag::kSendWholeLog)) whole_log = log.Text();
      if (write) log.Save();
      break;
    } catch (const std::exception& error) {
      // The log is one step of the report: its failure is told and the
      // report goes on.
      if (events.Warning) events.Warning("Log", error.what());
      if (!events.RetryAfterError || !events.RetryAfterError()) break;
    }
  }
  // Runs after success, failure or veto alike.
  if (events.AfterSave) events.AfterSave();
  return whole_log;
}

}  // namespace hv
