// clogtool: for the people who receive crash report log files.
//
//   clogtool count LOG                   number of stored reports
//   clogtool item LOG INDEX KEY          value of item KEY ("2.5") of report INDEX
//                                        (0 = oldest); an empty line when absent
//   clogtool find LOG KEY=VALUE...       exit 0 when one report has every value, else 1
//   clogtool xml LOG OUT                 writes the XML export of the log to OUT
//   clogtool add LOG REPORTFILE CAPACITY stores REPORTFILE's text as a new report,
//                                        keeping at most CAPACITY reports
//
// Errors are told on standard error with exit code 2, and then nothing has
// been written.
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "base/ansi_string.h"
#include "base/decimal_text.h"
#include "base/exception.h"
#include "crashreport/log/log_file.h"
#include "platform/file_operations.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "tools/command_tool/command_tool.h"

namespace {

constexpr int kFound = 0;
constexpr int kNotFound = 1;

using hv::tools::UsageError;

const char* const kUsage =
    "usage: clogtool count LOG\n"
    "       clogtool item LOG INDEX KEY\n"
    "       clogtool find LOG KEY=VALUE...\n"
    "       clogtool xml LOG OUT\n"
    "       clogtool add LOG REPORTFILE CAPACITY\n";

const char* const kHelp =
    "\n"
    "Reads and maintains crash-report log files (.clf) as the program writes them.\n"
    "\n"
    "  count LOG               number of reports stored in LOG\n"
    "  item LOG INDEX KEY      value of item KEY (for example 2.5) of report INDEX\n"
    "                          (0 = oldest); an empty line when it is absent\n"
    "  find LOG KEY=VALUE...   exit 0 when one report has every KEY with that VALUE,\n"
    "                          1 otherwise\n"
    "  xml LOG OUT             write the XML export of LOG to OUT\n"
    "  add LOG REPORTFILE CAPACITY\n"
    "                          store the report text of REPORTFILE in LOG, keeping\n"
    "                          at most CAPACITY reports, and save LOG\n"
    "\n"
    "Errors go to standard error with exit code 2; nothing is written then.\n";

int Number(const std::string& text, const char* what) {
  const auto value = hv::ParseDecimal(text, 0, std::numeric_limits<int>::max());
  if (!value)
    throw UsageError(std::string(what) + " must be a number of 0 or more: \"" + text + "\"");
  return static_cast<int>(*value);
}

// An existing log, read only.
void OpenExisting(TLogFile& log, const std::string& name) {
  if (!hv::FileExists(name)) throw hv::Exception("log file not found: " + name);
  log.Open(name, true);
}

std::string FileBytes(const std::string& name) {
  hv::FileStream file(name, hv::FileStream::Mode::kOpenRead, hv::FileStream::Share::kDenyNone);
  const auto size = file.Size();
  if (size > hv::kMaxLogFileSize) throw hv::Exception("file too large: " + name);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  file.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

// Line ends as the standard output of this system writes them.
void PrintLine(const std::string& text) {
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += text[i];
  }
  std::printf("%s\n", line.c_str());
}

int Count(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError("count takes LOG");
  TLogFile log;
  OpenExisting(log, args[0]);
  std::printf("%d\n", log.Count());
  return kFound;
}

int Item(const std::vector<std::string>& args) {
  if (args.size() != 3) throw UsageError("item takes LOG INDEX KEY");
  const int index = Number(args[1], "INDEX");
  TLogFile log;
  OpenExisting(log, args[0]);
  PrintLine(log.ReadItem(index, args[2]));
  return kFound;
}

int Find(const std::vector<std::string>& args) {
  if (args.size() < 2) throw UsageError("find takes LOG and at least one KEY=VALUE");
  std::vector<std::string> keys, values;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const auto equals = args[i].find('=');
    if (equals == std::string::npos || equals == 0)
      throw UsageError("not KEY=VALUE: \"" + args[i] + "\"");
    keys.push_back(args[i].substr(0, equals));
    values.push_back(args[i].substr(equals + 1));
  }
  TLogFile log;
  OpenExisting(log, args[0]);
  return log.Find(keys, values) ? kFound : kNotFound;
}

int Xml(const std::vector<std::string>& args) {
  if (args.size() != 2) throw UsageError("xml takes LOG OUT");
  TLogFile log;
  OpenExisting(log, args[0]);
  try {
    log.ExportXml(args[1]);
  } catch (...) {
    static_cast<void>(hv::RemoveFile(args[1]));  // no half-written export stays behind
    throw;
  }
  return kFound;
}

// A report as the program stores it: its text as given, line ends made CR LF
// and the last line ended. Empty lines at its end are part of it (a report
// without its CPU section ends with one). A text that the log could not give
// back as it is, because it starts with a line break or holds a run of three
// empty lines followed by more text, is no report.
std::string ReportFromFile(const std::string& name) {
  const std::string bytes = FileBytes(name);
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      text += "\r\n";
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += bytes[i];
    }
  }
  if (!text.empty() && !hv::EndsWith(text, "\r\n")) text += "\r\n";
  const auto run = text.find("\r\n\r\n\r\n\r\n");
  const bool text_after_run =
      run != std::string::npos && text.find_first_not_of("\r\n", run) != std::string::npos;
  if (text.find("-\r\n|") == std::string::npos || hv::StartsWith(text, "\r\n") || text_after_run) {
    throw hv::Exception(
        "not a crash report (no call stack table, an empty first line, or three empty lines "
        "inside): " +
        name);
  }
  return text;
}

int Add(const std::vector<std::string>& args) {
  if (args.size() != 3) throw UsageError("add takes LOG REPORTFILE CAPACITY");
  const int capacity = Number(args[2], "CAPACITY");
  const std::string report = ReportFromFile(args[1]);
  TLogFile log;
  log.Open(args[0], false);
  // The log would lose what it holds: a file of other text is left alone.
  if (log.Count() == 0 && hv::FileExists(args[0]) && !FileBytes(args[0]).empty()) {
    throw hv::Exception("not a log file, left unchanged: " + args[0]);
  }
  log.Add(report, capacity);
  log.Save();
  return kFound;
}

}  // namespace

int main(int argc, char** argv) {
  return hv::tools::RunCommandTool(
      {"clogtool", kUsage, kHelp}, argc, argv,
      {{"count", Count}, {"item", Item}, {"find", Find}, {"xml", Xml}, {"add", Add}});
}
