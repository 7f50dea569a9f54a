#include "crashreport/log/log_xml.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "base/ansi_string.h"
#include "crashreport/options/crash_texts.h"
#include "crashreport/report/report_layout.h"

namespace hv {
namespace {

bool IsDashLine(std::string_view line) {
  return !line.empty() && line.find_first_not_of('-') == std::string_view::npos;
}

// The first cells of a table row, trimmed: "|a |b |" gives {"a", "b"}. No
// reader needs more than a few, and a damaged row may hold millions.
std::vector<std::string> Cells(std::string_view row, std::size_t most) {
  std::vector<std::string> cells;
  const auto last = row.find_last_of('|');
  std::size_t start = 1;
  for (auto bar = row.find('|', start);
       bar != std::string_view::npos && bar <= last && cells.size() < most;
       bar = row.find('|', start)) {
    cells.push_back(Trim(row.substr(start, bar - start)));
    start = bar + 1;
  }
  return cells;
}

// Reads the lines of one report from top to bottom, in place: a report may
// hold millions of them. A copy reads on from the same line.
class Lines {
 public:
  explicit Lines(std::string_view report) : text_(report) {}
  bool AtEnd() const { return at_ >= text_.size(); }
  std::string_view Peek(std::size_t ahead = 0) const {
    std::size_t at = at_;
    for (; ahead > 0 && at < text_.size(); --ahead) at = NextLine(at);
    return at < text_.size() ? text_.substr(at, LineEnd(at) - at) : std::string_view();
  }
  std::string_view Next() {
    const std::string_view line = Peek();
    if (!AtEnd()) at_ = NextLine(at_);
    return line;
  }
  void SkipEmpty() {
    while (!AtEnd() && Trim(Peek()).empty()) Next();
  }

 private:
  std::size_t LineEnd(std::size_t at) const {
    return std::min(text_.find("\r\n", at), text_.size());
  }
  std::size_t NextLine(std::size_t at) const {
    const std::size_t end = LineEnd(at);
    return end == text_.size() ? end : end + 2;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// "  2.5 Message : text": the number, the label and the value.
struct ItemLine {
  std::string number;
  std::string label;
  std::string_view value;
};

// The item a line holds; nothing for any other line.
std::optional<ItemLine> SplitItemLine(std::string_view line) {
  if (!StartsWith(line, "  ")) return std::nullopt;
  const auto blank = line.find(' ', 2);
  const auto colon = line.find(": ");
  if (blank == std::string_view::npos || colon == std::string_view::npos || colon < blank)
    return std::nullopt;
  const std::string_view number = line.substr(2, blank - 2);
  const auto dot = number.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == number.size() ||
      number.find_first_not_of("0123456789.") != std::string_view::npos) {
    return std::nullopt;
  }
  return ItemLine{std::string(number), Trim(line.substr(blank + 1, colon - blank - 1)),
                  line.substr(colon + 2)};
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

// The call-stack header is the line before the first table's dash line.
bool AtFirstTable(const Lines& lines) {
  return IsDashLine(lines.Peek(1)) && StartsWith(lines.Peek(2), "|");
}

// A line of the general part that a dash line follows: a group's label.
bool IsGroupHeading(std::string_view line, std::string_view next) {
  return IsDashLine(next) && !StartsWith(line, " ");
}

// A group's ID is the number before the dot of its first item, which comes
// after the group's start tag is written: it is looked for ahead.
std::string GroupId(Lines lines) {
  while (!lines.AtEnd() && !AtFirstTable(lines)) {
    const std::string_view line = lines.Next();
    if (IsGroupHeading(line, lines.Peek())) break;
    if (const auto item = SplitItemLine(line))
      return item->number.substr(0, item->number.find('.'));
  }
  return {};
}

void WriteGeneral(Lines& lines, XmlWriter& xml) {
  xml.StartElement("General");
  bool in_group = false;
  bool in_item = false;
  std::string value;
  bool multi_line = false;
  const auto finish_item = [&] {
    if (in_item) {
      xml.Attribute("Value", multi_line ? MultiLineValue(value) : value);
      xml.EndElement();
    }
    in_item = false;
  };
  while (!lines.AtEnd() && !AtFirstTable(lines)) {
    const std::string_view line = lines.Next();
    if (IsGroupHeading(line, lines.Peek())) {
      finish_item();
      if (in_group) xml.EndElement();
      lines.Next();
      xml.StartElement("Group");
      xml.Attribute("ID", GroupId(lines));
      xml.Attribute("Label", line.substr(0, line.size() - (EndsWith(line, ":") ? 1 : 0)));
      in_group = true;
    } else if (const auto item = in_group ? SplitItemLine(line) : std::nullopt) {
      finish_item();
      xml.StartElement("Line");
      xml.Attribute("ID", item->number);
      xml.Attribute("Label", item->label);
      in_item = true;
      // As item lookup reads it: the stored layout pads values to columns.
      value = Trim(item->value);
      multi_line = false;
    } else if (in_item && !Trim(line).empty()) {
      value += "\r\n";
      value += Trim(line);
      multi_line = true;
    } else {
      finish_item();
    }
  }
  finish_item();
  if (in_group) xml.EndElement();
  xml.EndElement();
}

// " Exception Thread: ID=12; Priority=0; Class=TThread; [Main]"
void StartThreadGroup(XmlWriter& xml, std::string_view heading, bool first, bool after_empty_row) {
  const auto colon = heading.find(": ");
  const std::string kind = Trim(heading.substr(0, colon));
  const auto& texts = DefaultCrashTexts();
  std::string_view name;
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
  xml.StartElement(name);
  std::string_view facts =
      colon == std::string_view::npos ? std::string_view() : heading.substr(colon + 2);
  const auto main_mark = facts.find("; [");
  const bool main = main_mark != std::string_view::npos;
  if (main) facts = facts.substr(0, main_mark);
  static constexpr const char* kAttributes[] = {"ID", "Priority", "Class"};
  std::size_t start = 0;
  for (const char* attribute : kAttributes) {
    const auto end = facts.find("; ", start);
    const std::string_view part =
        facts.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const auto equals = part.find('=');
    xml.Attribute(attribute,
                  equals == std::string_view::npos ? std::string_view() : part.substr(equals + 1));
    start = end == std::string_view::npos ? facts.size() : end + 2;
  }
  xml.Attribute("MainThread", main ? "True" : "False");
}

constexpr std::size_t kStackCells = 6;

void WriteStackLine(XmlWriter& xml, const std::vector<std::string>& cells) {
  static constexpr const char* kNames[] = {"Address", "Module", "Unit", "Class", "Procedure"};
  xml.StartElement("Line");
  for (std::size_t i = 0; i < 5; ++i) xml.Attribute(kNames[i], i < cells.size() ? cells[i] : "");
  const std::string_view number =
      cells.size() >= kStackCells ? std::string_view(cells[5]) : std::string_view();
  const auto bracket = number.find('[');
  xml.Attribute("Number", number.substr(0, bracket));
  if (bracket != std::string_view::npos) {
    const auto close = number.find(']', bracket);
    xml.Attribute("Offset", number.substr(bracket + 1, close == std::string_view::npos
                                                           ? std::string_view::npos
                                                           : close - bracket - 1));
  }
  xml.EndElement();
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

void WriteCallStack(Lines& lines, XmlWriter& xml) {
  xml.StartElement("CallStack");
  if (EnterTable(lines)) {
    bool in_group = false;
    bool after_empty_row = false;
    ReadRows(lines, [&](std::string_view row) {
      if (StartsWith(row, "|-")) return;
      const auto cells = Cells(row, kStackCells);
      if (cells.size() <= 1) {
        const std::string heading = cells.empty() ? std::string() : cells.front();
        if (heading.empty()) {
          after_empty_row = true;
          return;
        }
        if (in_group) xml.EndElement();
        StartThreadGroup(xml, heading, !in_group, after_empty_row);
        in_group = true;
        after_empty_row = false;
        return;
      }
      if (!in_group) StartThreadGroup(xml, "", true, false);
      in_group = true;
      WriteStackLine(xml, cells);
    });
    if (in_group) xml.EndElement();
  }
  xml.EndElement();
}

void WriteModules(Lines& lines, XmlWriter& xml) {
  xml.StartElement("Modules");
  lines.SkipEmpty();
  if (EnterTable(lines)) {
    ReadRows(lines, [&](std::string_view row) {
      if (StartsWith(row, "|-")) return;
      // Logs of older versions have no Modified column: their sixth cell is
      // the path.
      static constexpr const char* kSeven[] = {"Handle", "Name",     "Description", "Version",
                                               "Size",   "Modified", "Path"};
      static constexpr const char* kSix[] = {"Handle",  "Name", "Description",
                                             "Version", "Size", "Path"};
      const auto cells = Cells(row, std::size(kSeven));
      const bool older = cells.size() == std::size(kSix);
      xml.StartElement("Module");
      for (std::size_t i = 0; i < (older ? std::size(kSix) : std::size(kSeven)); ++i)
        xml.Attribute(older ? kSix[i] : kSeven[i], i < cells.size() ? cells[i] : "");
      xml.EndElement();
    });
  } else {
    lines.Next();  // the section's header and dash line without a table
    lines.Next();
  }
  xml.EndElement();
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
void ReadRegisterLine(std::string_view line, RegisterValues& values) {
  std::size_t start = 0;
  while (start < line.size()) {
    const auto end = line.find("   ", start);
    const std::string_view pair =
        line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const auto colon = pair.find(": ");
    if (colon != std::string_view::npos) {
      const std::string name = Trim(pair.substr(0, colon));
      std::string value = Trim(pair.substr(colon + 2));
      const auto known = std::find(kRegisterNames.begin(), kRegisterNames.end(), name);
      if (known != kRegisterNames.end() && value != "????") {
        auto& slot = values[static_cast<std::size_t>(known - kRegisterNames.begin())];
        if (!slot) slot = std::move(value);
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 3;
  }
}

// "0012FF00: 00000001   00401000: 55 8B EC ... 00  U..........": a line of
// the stack beside a line of the memory dump.
struct DumpLine {
  std::string_view stack_address;
  std::string_view stack_value;
  std::string_view dump_address;
  std::string_view rest;  // the bytes and their characters
};

std::optional<DumpLine> SplitDumpLine(std::string_view line) {
  const auto first = line.find(": ");
  const auto gap = line.find("   ", first == std::string_view::npos ? 0 : first);
  const auto second = line.find(": ", gap == std::string_view::npos ? line.size() : gap);
  if (first == std::string_view::npos || gap == std::string_view::npos ||
      second == std::string_view::npos) {
    return std::nullopt;
  }
  return DumpLine{line.substr(0, first), line.substr(first + 2, gap - first - 2),
                  line.substr(gap + 3, second - gap - 3), line.substr(second + 2)};
}

void WriteStackPart(XmlWriter& xml, const DumpLine& line) {
  xml.StartElement("Line");
  xml.Attribute("Address", line.stack_address);
  xml.Attribute("Value", line.stack_value);
  xml.EndElement();
}

void WriteDumpPart(XmlWriter& xml, const DumpLine& line) {
  constexpr std::size_t kBytesWidth = 16 * 3;
  xml.StartElement("Line");
  xml.Attribute("Address", line.dump_address);
  xml.Attribute("Bytes", Trim(line.rest.substr(0, kBytesWidth)));
  xml.Attribute("Chars", kBytesWidth + 1 < line.rest.size() ? line.rest.substr(kBytesWidth + 1)
                                                            : std::string_view());
  xml.EndElement();
}

// Each line of the stack and memory dump block, one part of it per pass.
template <typename WritePart>
void WriteDumpBlock(XmlWriter& xml, std::string_view name, std::optional<Lines> block,
                    WritePart&& write_part) {
  xml.StartElement(name);
  while (block && !block->AtEnd() && !Trim(block->Peek()).empty()) {
    if (const auto line = SplitDumpLine(block->Next())) write_part(xml, *line);
  }
  xml.EndElement();
}

void WriteCpu(Lines& lines, XmlWriter& xml) {
  xml.StartElement("CPU");
  xml.StartElement("Registers");
  std::optional<Lines> dump;
  lines.SkipEmpty();
  lines.Next();
  if (IsDashLine(lines.Next())) {
    RegisterValues values;
    while (!lines.AtEnd() && !Trim(lines.Peek()).empty()) ReadRegisterLine(lines.Next(), values);
    for (std::size_t i = 0; i < values.size(); ++i)
      if (values[i]) xml.Attribute(kRegisterNames[i], *values[i]);
    lines.SkipEmpty();
    lines.Next();
    if (StartsWith(lines.Next(), "-")) dump = lines;
  }
  xml.EndElement();
  // The stack and the memory dump share their lines: each element reads them
  // once.
  WriteDumpBlock(xml, "Stack", dump, WriteStackPart);
  WriteDumpBlock(xml, "MemoryDump", dump, WriteDumpPart);
  xml.EndElement();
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

void WriteReportXml(const std::string& report, XmlWriter& xml) {
  Lines lines(report);
  const std::string_view banner = lines.Next();
  const std::string version(banner.size() > 9 ? banner.substr(9) : std::string_view());
  xml.StartElement("Log");
  xml.Attribute("Version", version);
  WriteGeneral(lines, xml);
  WriteCallStack(lines, xml);
  WriteModules(lines, xml);
  WriteCpu(lines, xml);
  if (CompareVersions(version, "5.0.0") < 0) {
    xml.StartElement("HoToReproduce");
    xml.Attribute("Text", ReportItem(report, "8.1"));
    xml.EndElement();
  }
  xml.EndElement();
}

void WriteLogXml(const std::vector<std::string>& reports, Stream& out) {
  XmlWriter xml(out);
  xml.StartElement("Doc");
  for (const auto& report : reports) WriteReportXml(report, xml);
  xml.EndElement();
  xml.Finish();
}

}  // namespace hv
