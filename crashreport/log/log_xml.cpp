#include "crashreport/log/log_xml.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/ansi_string.h"
#include "crashreport/options/crash_texts.h"
#include "crashreport/report/report_layout.h"

namespace hv {
namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool IsDashLine(const std::string& line) {
  return !line.empty() && line.find_first_not_of('-') == std::string::npos;
}

// Cells of a table row, trimmed: "|a |b |" gives {"a", "b"}.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  const auto last = row.find_last_of('|');
  std::size_t start = 1;
  for (auto bar = row.find('|', start); bar != std::string::npos && bar <= last;
       bar = row.find('|', start)) {
    cells.push_back(Trim(row.substr(start, bar - start)));
    start = bar + 1;
  }
  return cells;
}

// Reads the lines of one report from top to bottom.
class Lines {
 public:
  explicit Lines(const std::string& report) : lines_(SplitLines(report)) {}
  bool AtEnd() const { return at_ >= lines_.size(); }
  const std::string& Peek(std::size_t ahead = 0) const {
    static const std::string kNone;
    return at_ + ahead < lines_.size() ? lines_[at_ + ahead] : kNone;
  }
  std::string Next() { return AtEnd() ? std::string() : lines_[at_++]; }
  void SkipEmpty() {
    while (!AtEnd() && Trim(Peek()).empty()) ++at_;
  }

 private:
  std::vector<std::string> lines_;
  std::size_t at_ = 0;
};

// "  2.5 Message : text": the number, the label and the value; false for
// any other line.
bool SplitItemLine(const std::string& line, std::string& number, std::string& label,
                   std::string& value) {
  if (!StartsWith(line, "  ")) return false;
  const auto blank = line.find(' ', 2);
  const auto colon = line.find(": ");
  if (blank == std::string::npos || colon == std::string::npos || colon < blank) return false;
  number = line.substr(2, blank - 2);
  const auto dot = number.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == number.size() ||
      number.find_first_not_of("0123456789.") != std::string::npos) {
    return false;
  }
  label = Trim(line.substr(blank + 1, colon - blank - 1));
  value = line.substr(colon + 2);
  return true;
}

// The stored layout's escapes undone in one pass: ":_" stands for ": " and a
// line holding only "." for an empty line. A value may be megabytes long, so
// nothing here may cost more than one copy.
std::string MultiLineValue(std::string_view value) {
  if (value.starts_with(".\r\n")) value.remove_prefix(3);
  if (value.ends_with("\r\n.")) value.remove_suffix(3);
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value.compare(i, 2, ":_") == 0) {
      out += ": ";
      ++i;
    } else if (value.compare(i, 3, "\n.\r") == 0) {
      out += "\n\r";
      i += 2;
    } else {
      out += value[i];
    }
  }
  return out;
}

void ReadGeneral(Lines& lines, TXMLItem& general) {
  TXMLItem* group = nullptr;
  TXMLItem* item = nullptr;
  std::string value;
  bool multi_line = false;
  const auto finish_item = [&] {
    if (item != nullptr) item->AddAttribute("Value", multi_line ? MultiLineValue(value) : value);
    item = nullptr;
  };
  // The call-stack header is the line before the first table's dash line.
  while (!lines.AtEnd() && !(IsDashLine(lines.Peek(1)) && StartsWith(lines.Peek(2), "|"))) {
    const std::string line = lines.Next();
    std::string number, label, item_value;
    if (IsDashLine(lines.Peek()) && !StartsWith(line, " ")) {
      finish_item();
      group = &general.AddChild("Group");
      group->AddAttribute("ID", "");
      group->AddAttribute("Label", line.substr(0, line.size() - (EndsWith(line, ":") ? 1 : 0)));
      lines.Next();
    } else if (group != nullptr && SplitItemLine(line, number, label, item_value)) {
      finish_item();
      if (group->Attribute("ID").empty())
        group->SetAttribute("ID", number.substr(0, number.find('.')));
      item = &group->AddChild("Line");
      item->AddAttribute("ID", number);
      item->AddAttribute("Label", label);
      // As item lookup reads it: the stored layout pads values to columns.
      value = Trim(item_value);
      multi_line = false;
    } else if (item != nullptr && !Trim(line).empty()) {
      value += "\r\n" + Trim(line);
      multi_line = true;
    } else {
      finish_item();
    }
  }
  finish_item();
}

// " Exception Thread: ID=12; Priority=0; Class=TThread; [Main]"
void AddThreadGroup(TXMLItem& call_stack, const std::string& heading, bool first,
                    bool after_empty_row, TXMLItem*& group) {
  const auto colon = heading.find(": ");
  const std::string kind = Trim(heading.substr(0, colon));
  const auto& texts = DefaultCrashTexts();
  std::string name;
  if (kind == texts[IndexOf(CrashText::kExceptionThread)]) {
    name = "ExceptionThread";
  } else if (kind == texts[IndexOf(CrashText::kRunningThread)]) {
    name = "RunningThread";
  } else if (kind == texts[IndexOf(CrashText::kCallingThread)]) {
    name = "CallingThread";
  } else {
    // Texts of another language: the table's shape tells the kind.
    name = first ? "ExceptionThread" : after_empty_row ? "RunningThread" : "CallingThread";
  }
  group = &call_stack.AddChild(name);
  std::string facts = colon == std::string::npos ? std::string() : heading.substr(colon + 2);
  const bool main = facts.find("; [") != std::string::npos;
  if (main) facts.erase(facts.find("; ["));
  static constexpr const char* kAttributes[] = {"ID", "Priority", "Class"};
  std::size_t start = 0;
  for (const char* attribute : kAttributes) {
    const auto end = facts.find("; ", start);
    const std::string part =
        facts.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const auto equals = part.find('=');
    group->AddAttribute(attribute,
                        equals == std::string::npos ? std::string() : part.substr(equals + 1));
    start = end == std::string::npos ? facts.size() : end + 2;
  }
  group->AddAttribute("MainThread", main ? "True" : "False");
}

void AddStackLine(TXMLItem& group, const std::vector<std::string>& cells) {
  static constexpr const char* kNames[] = {"Address", "Module", "Unit", "Class", "Procedure"};
  TXMLItem& line = group.AddChild("Line");
  for (std::size_t i = 0; i < 5; ++i)
    line.AddAttribute(kNames[i], i < cells.size() ? cells[i] : "");
  const std::string number = cells.size() > 5 ? cells[5] : "";
  const auto bracket = number.find('[');
  line.AddAttribute("Number", number.substr(0, bracket));
  if (bracket != std::string::npos) {
    const auto close = number.find(']', bracket);
    line.AddAttribute("Offset",
                      number.substr(bracket + 1, close == std::string::npos ? std::string::npos
                                                                            : close - bracket - 1));
  }
}

// The header line, its dash line, the column headers and their dash line of
// a bar table; false when the lines are no table.
bool EnterTable(Lines& lines) {
  if (!IsDashLine(lines.Peek(1)) || !StartsWith(lines.Peek(2), "|")) return false;
  for (int i = 0; i < 4; ++i) lines.Next();
  return true;
}

// The rows up to the table's closing dash line.
template <typename OnRow>
void ReadRows(Lines& lines, OnRow&& on_row) {
  while (!lines.AtEnd() && StartsWith(lines.Peek(), "|")) on_row(lines.Next());
  lines.Next();
}

void ReadCallStack(Lines& lines, TXMLItem& call_stack) {
  if (!EnterTable(lines)) return;
  TXMLItem* group = nullptr;
  bool after_empty_row = false;
  ReadRows(lines, [&](const std::string& row) {
    if (StartsWith(row, "|-")) return;
    const auto cells = Cells(row);
    if (cells.size() <= 1) {
      const std::string heading = cells.empty() ? std::string() : cells.front();
      if (heading.empty()) {
        after_empty_row = true;
        return;
      }
      AddThreadGroup(call_stack, heading, group == nullptr, after_empty_row, group);
      after_empty_row = false;
      return;
    }
    if (group == nullptr) AddThreadGroup(call_stack, "", true, false, group);
    AddStackLine(*group, cells);
  });
}

void ReadModules(Lines& lines, TXMLItem& modules) {
  lines.SkipEmpty();
  if (!EnterTable(lines)) {
    lines.Next();  // the section's header and dash line without a table
    lines.Next();
    return;
  }
  ReadRows(lines, [&](const std::string& row) {
    if (StartsWith(row, "|-")) return;
    auto cells = Cells(row);
    // Logs of older versions have no Modified column: their sixth cell is
    // the path.
    static constexpr const char* kSeven[] = {"Handle", "Name",     "Description", "Version",
                                             "Size",   "Modified", "Path"};
    static constexpr const char* kSix[] = {"Handle",  "Name", "Description",
                                           "Version", "Size", "Path"};
    const bool older = cells.size() == 6;
    TXMLItem& module = modules.AddChild("Module");
    for (std::size_t i = 0; i < (older ? 6u : 7u); ++i) {
      module.AddAttribute(older ? kSix[i] : kSeven[i], i < cells.size() ? cells[i] : "");
    }
  });
}

// The registers a report can show, in the order the export lists them: the
// 32-bit names and, for reports of 64-bit programs, their counterparts.
constexpr std::array<std::string_view, 16> kRegisterNames = {
    "EAX", "EBX", "ECX", "EDX", "EDI", "ESI", "ESP", "EIP",
    "RAX", "RBX", "RCX", "RDX", "RDI", "RSI", "RSP", "RIP"};
using RegisterValues = std::array<std::optional<std::string>, kRegisterNames.size()>;

// "EAX: 00000001   EDI: 00000002": each register that the line shows with a
// value. The names become attribute names, so only the known ones are kept;
// the first value of a register counts.
void ReadRegisterLine(const std::string& line, RegisterValues& values) {
  std::size_t start = 0;
  while (start < line.size()) {
    const auto end = line.find("   ", start);
    const std::string pair =
        line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const auto colon = pair.find(": ");
    if (colon != std::string::npos) {
      const std::string name = Trim(pair.substr(0, colon));
      const std::string value = Trim(pair.substr(colon + 2));
      const auto known = std::find(kRegisterNames.begin(), kRegisterNames.end(), name);
      if (known != kRegisterNames.end() && value != "????") {
        auto& slot = values[static_cast<std::size_t>(known - kRegisterNames.begin())];
        if (!slot) slot = value;
      }
    }
    if (end == std::string::npos) break;
    start = end + 3;
  }
}

// "0012FF00: 00000001   00401000: 55 8B EC ... 00  U.........."
void ReadDumpLine(const std::string& line, TXMLItem& stack, TXMLItem& dump) {
  const auto first = line.find(": ");
  const auto gap = line.find("   ", first == std::string::npos ? 0 : first);
  const auto second = line.find(": ", gap == std::string::npos ? line.size() : gap);
  if (first == std::string::npos || gap == std::string::npos || second == std::string::npos) return;
  TXMLItem& stack_line = stack.AddChild("Line");
  stack_line.AddAttribute("Address", line.substr(0, first));
  stack_line.AddAttribute("Value", line.substr(first + 2, gap - first - 2));
  const std::size_t bytes_at = second + 2;
  constexpr std::size_t kBytesWidth = 16 * 3;
  TXMLItem& dump_line = dump.AddChild("Line");
  dump_line.AddAttribute("Address", line.substr(gap + 3, second - gap - 3));
  dump_line.AddAttribute("Bytes",
                         bytes_at < line.size() ? Trim(line.substr(bytes_at, kBytesWidth)) : "");
  dump_line.AddAttribute("Chars", bytes_at + kBytesWidth + 1 < line.size()
                                      ? line.substr(bytes_at + kBytesWidth + 1)
                                      : "");
}

void ReadCpu(Lines& lines, TXMLItem& cpu) {
  TXMLItem& registers = cpu.AddChild("Registers");
  TXMLItem& stack = cpu.AddChild("Stack");
  TXMLItem& dump = cpu.AddChild("MemoryDump");
  lines.SkipEmpty();
  lines.Next();
  if (!IsDashLine(lines.Next())) return;
  RegisterValues values;
  while (!lines.AtEnd() && !Trim(lines.Peek()).empty()) ReadRegisterLine(lines.Next(), values);
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i]) registers.AddAttribute(std::string(kRegisterNames[i]), *values[i]);
  lines.SkipEmpty();
  lines.Next();
  if (!StartsWith(lines.Next(), "-")) return;
  while (!lines.AtEnd() && !Trim(lines.Peek()).empty()) ReadDumpLine(lines.Next(), stack, dump);
}

}  // namespace

int CompareVersions(const std::string& a, const std::string& b) {
  const char* pa = a.c_str();
  const char* pb = b.c_str();
  while (*pa != '\0' || *pb != '\0') {
    char* end_a = nullptr;
    char* end_b = nullptr;
    const long na = std::strtol(pa, &end_a, 10);
    const long nb = std::strtol(pb, &end_b, 10);
    if (na != nb) return na < nb ? -1 : 1;
    pa = *end_a == '.' ? end_a + 1 : end_a == pa ? pa + std::strlen(pa) : end_a;
    pb = *end_b == '.' ? end_b + 1 : end_b == pb ? pb + std::strlen(pb) : end_b;
  }
  return 0;
}

std::unique_ptr<TXMLItem> ReportXml(const std::string& report) {
  auto log = std::make_unique<TXMLItem>("Log");
  Lines lines(report);
  const std::string banner = lines.Next();
  const std::string version = banner.size() > 9 ? banner.substr(9) : std::string();
  log->AddAttribute("Version", version);
  ReadGeneral(lines, log->AddChild("General"));
  ReadCallStack(lines, log->AddChild("CallStack"));
  ReadModules(lines, log->AddChild("Modules"));
  ReadCpu(lines, log->AddChild("CPU"));
  if (CompareVersions(version, "5.0.0") < 0) {
    log->AddChild("HoToReproduce").AddAttribute("Text", ReportItem(report, "8.1"));
  }
  return log;
}

std::string LogXmlText(const std::vector<std::string>& reports) {
  TXMLItem doc("Doc");
  for (const auto& report : reports) doc.AddChild(ReportXml(report));
  return doc.Text();
}

}  // namespace hv
