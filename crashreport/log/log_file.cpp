#include "crashreport/log/log_file.h"

#include "base/ansi_string.h"
#include "base/path_text.h"
#include "base/stream_errors.h"
#include "crashreport/log/log_xml.h"
#include "crashreport/report/report_layout.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/replacement_file.h"

namespace hv {
namespace {

constexpr std::string_view kSeparator = "\r\n\r\n\r\n\r\n";

std::string NormalizeLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> ParseLogText(std::string_view raw) {
  std::vector<std::string> reports;
  if (raw.size() <= 5) return reports;
  std::string text = NormalizeLineBreaks(raw);
  if (!EndsWith(text, kStoredReportEnd)) text += kStoredReportEnd;
  // A run of four or more line breaks ends a report: the last of them is the
  // separator, the others belong to the report (its own empty line, if it
  // ended with one, and the three that close every stored report).
  std::size_t start = 0;
  while (start < text.size()) {
    auto run = text.find(kSeparator, start);
    std::size_t end = text.size();
    std::size_t next = text.size();
    if (run != std::string::npos) {
      std::size_t run_end = run;
      while (text.compare(run_end, 2, "\r\n") == 0) run_end += 2;
      end = run_end == text.size() ? run_end : run_end - 2;
      next = run_end;
    }
    std::string candidate = text.substr(start, end - start);
    if (candidate.find("-\r\n|") != std::string::npos) {
      if (!EndsWith(candidate, kStoredReportEnd)) candidate += kStoredReportEnd;
      reports.push_back(std::move(candidate));
    }
    start = next;
  }
  return reports;
}

}  // namespace hv

TLogFile::TLogFile() = default;
TLogFile::~TLogFile() = default;

void TLogFile::Open(const std::string& file_name, bool read_only) {
  Close();
  file_name_ = file_name;
  read_only_ = read_only;
  if (!hv::FileExists(file_name)) return;
  // Shared for reading and writing: another instance of the program that
  // reports at the same time stores its report in the same file instead of
  // falling back to the profile folder.
  using hv::FileStream;
  FileStream stream(file_name,
                    read_only ? FileStream::Mode::kOpenRead : FileStream::Mode::kOpenReadWrite,
                    FileStream::Share::kDenyNone);
  const auto size = stream.Size();
  if (size > hv::kMaxLogFileSize) {
    throw ELogFileError("The log file \"" + file_name + "\" is too large to be read (" +
                        std::to_string(size) + " bytes).");
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  stream.ReadBuffer(text.data(), text.size());
  reports_ = hv::ParseLogText(text);
}

void TLogFile::Close() {
  reports_.clear();
}

void TLogFile::Add(const std::string& report_text, int capacity) {
  const auto keep = static_cast<std::size_t>(capacity < 1 ? 0 : capacity - 1);
  if (reports_.size() > keep)
    reports_.erase(reports_.begin(), reports_.end() - static_cast<std::ptrdiff_t>(keep));
  reports_.push_back(report_text + hv::kStoredReportEnd);
}

void TLogFile::Save() {
  if (read_only_)
    throw hv::EWriteError("The log file \"" + file_name_ + "\" is open for reading only.");
  hv::ReplacementFile replacement(file_name_, "clf");
  {
    const std::string text = Text();
    hv::FileStream file(replacement.Path(), hv::FileStream::Mode::kOpenReadWrite,
                        hv::FileStream::Share::kDenyWrite);
    file.WriteBuffer(text.data(), text.size());
    // On the disk before its name is the log's, so that no failure can
    // leave the log without either its old or its new reports.
    file.Flush();
  }
  if (!replacement.Replace())
    throw hv::EWriteError("Cannot replace the log file \"" + file_name_ + "\".");
}

std::string TLogFile::Text() const {
  std::string text;
  for (const auto& report : reports_) {
    if (!text.empty()) text += "\r\n";
    text += report;
  }
  return text;
}

std::string TLogFile::ReadItem(int index, const std::string& key) const {
  if (index < 0 || index >= Count()) return {};
  return hv::ReportItem(reports_[static_cast<std::size_t>(index)], key);
}

bool TLogFile::Find(const std::vector<std::string>& keys,
                    const std::vector<std::string>& values) const {
  for (const auto& report : reports_) {
    bool all = true;
    for (std::size_t i = 0; i < keys.size() && all; ++i) {
      all = hv::ReportItemEquals(report, keys[i], i < values.size() ? values[i] : std::string());
    }
    if (all) return true;
  }
  return false;
}

void TLogFile::ExportXml(const std::string& file_name) const {
  hv::FileStream file(file_name, hv::FileStream::Mode::kCreate);
  hv::WriteLogXml(reports_, file);
}
