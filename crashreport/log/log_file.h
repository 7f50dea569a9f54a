#pragma once
// The log file: the last reports, oldest first, as plain text. Each stored
// report is a report text followed by three line breaks, and one more line
// break separates two reports.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/exception.h"

namespace hv {

// A log file larger than this is not read: no sane number of reports comes
// near it, and reading it would take the reporting process's memory.
inline constexpr std::int64_t kMaxLogFileSize = 64 << 20;
inline constexpr const char* kStoredReportEnd = "\r\n\r\n\r\n";

}  // namespace hv

// A log file that cannot be read as one.
HV_DECLARE_EXCEPTION(ELogFileError, hv::Exception);

class TLogFile {
 public:
  TLogFile();
  ~TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // Reads the file's reports when it exists, opening it read-write or
  // read-only (sharing with everyone) and closing it again; a missing file
  // is an empty log that Save creates. EFOpenError when an existing file
  // cannot be opened, ELogFileError when it is too large.
  void Open(const std::string& file_name, bool read_only);
  void Close();

  const std::string& FileName() const noexcept { return file_name_; }
  int Count() const noexcept { return static_cast<int>(reports_.size()); }
  const std::vector<std::string>& Reports() const noexcept { return reports_; }

  // Drops the oldest reports until fewer than capacity remain, then appends
  // this one. A capacity below 1 keeps the new report alone.
  void Add(const std::string& report_text, int capacity);
  // Writes every report into a new file beside the log, then puts that file
  // in the log's place: a failure (a full disk) leaves the log as it was and
  // nothing beside it. EWriteError when the log cannot be written or
  // replaced, EInOutError when its folder refuses a new file.
  void Save();
  // All stored reports as the file holds them.
  std::string Text() const;

  // The value of an item ("1.3") of a stored report; empty when the index is
  // out of range or the report has no such item.
  std::string ReadItem(int index, const std::string& key) const;
  // True when one stored report has every key with its value, compared in
  // the layout the report stores it in.
  bool Find(const std::vector<std::string>& keys, const std::vector<std::string>& values) const;

  void ExportXml(const std::string& file_name) const;

 private:
  std::string file_name_;
  bool read_only_ = false;
  std::vector<std::string> reports_;
};

namespace hv {

// The reports a log file's text holds (each ending with three line breaks).
std::vector<std::string> ParseLogText(std::string_view text);

}  // namespace hv
