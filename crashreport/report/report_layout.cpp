/*
 * Lays out numbered report sections and reads items back from finished report text. TLogItem
 * gathers blocks of lines through AddHeader and AddItem, and Text aligns each block's ": " into
 * one column. ValueLines rewrites multi-line values so that no continuation line holds ": ". Text,
 * ReportItem and ReportItemEquals all rely on that to tell an item line from a continuation line.
 */
#include "crashreport/report/report_layout.h"

#include <algorithm>

#include "base/ansi_string.h"

namespace hv {
namespace {

constexpr const char* kLineBreak = "\r\n";

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Where the value of an item starts: after the ": " of its line.
std::size_t ItemValueStart(const std::string& report, const std::string& key) {
  // The marker needs a line start, two blanks, the key and a blank, so "1.1" matches neither
  // "11.1" nor "1.10".
  const std::string marker = "\r\n  " + key + " ";
  const auto at = report.find(marker);
  if (at == std::string::npos) return std::string::npos;
  const auto line_end = report.find("\r\n", at + 2);
  const auto colon = report.find(": ", at + marker.size());
  if (colon == std::string::npos || colon > line_end) return std::string::npos;
  return colon + 2;
}

}  // namespace

std::vector<std::string> ValueLines(const std::string& value) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\r' || c == '\n') {
      // CR LF counts as one break, and a lone CR or LF as one each. "a\r\n\r\nb" gives "a", "",
      // "b", and the empty line then becomes ".".
      if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  for (auto& line : lines) line = Trim(line).empty() ? "." : ReplaceAll(line, ": ", ":_");
  return lines;
}

void TLogItem::AddHeader(std::string text) {
  blocks_.push_back(Block{std::move(text), next_number_++, 0, {}});
}

void TLogItem::AddItem(const std::string& label, const std::string& value, bool written) {
  // An AddHeader call must come first. The count rises even for unwritten items, so later numbers
  // stay fixed.
  Block& block = blocks_.back();
  const int number = ++block.item_count;
  if (!written) return;
  const std::string start =
      "  " + std::to_string(block.number) + "." + std::to_string(number) + " " + label + ": ";
  if (value.find_first_of("\r\n") == std::string::npos) {
    block.lines.push_back(start + value);
    return;
  }
  const auto lines = ValueLines(value);
  block.lines.push_back(start + lines.front());
  // Continuation lines get one blank here. Text then indents them by column + 1, so they start two
  // characters after the ": " column, under the value.
  for (std::size_t i = 1; i < lines.size(); ++i) block.lines.push_back(" " + lines[i]);
}

std::string TLogItem::Text() const {
  std::string text;
  for (const Block& block : blocks_) {
    if (block.lines.empty()) continue;
    // Items are recognised by their ": "; continuation lines have none.
    std::size_t column = 0;
    for (const auto& line : block.lines) {
      const auto at = line.find(": ");
      if (at != std::string::npos) column = std::max(column, at);
    }
    std::vector<std::string> lines;
    std::size_t longest = block.header.size() + 1;
    for (const auto& line : block.lines) {
      const auto at = line.find(": ");
      std::string laid = line;
      if (at == std::string::npos) {
        laid.insert(0, column + 1, ' ');
      } else {
        // Blanks go in before the ": ". With "  1.1 Date: " at 10 and "  1.10 Name: " at 11, the
        // first line gets one blank.
        laid.insert(at, column - at, ' ');
      }
      longest = std::max(longest, laid.size());
      lines.push_back(std::move(laid));
    }
    if (!text.empty()) text += kLineBreak;
    // The dash line is as long as the longest laid-out line, and at least as long as the header
    // plus its colon.
    text += block.header + ":" + kLineBreak + std::string(longest, '-') + kLineBreak;
    for (const auto& line : lines) text += line + kLineBreak;
  }
  return text;
}

std::string ReportItem(const std::string& report, const std::string& key) {
  auto at = ItemValueStart(report, key);
  if (at == std::string::npos) return {};
  auto line_end = report.find("\r\n", at);
  std::string value = Trim(report.substr(at, line_end - at));
  while (line_end != std::string::npos) {
    const auto start = line_end + 2;
    line_end = report.find("\r\n", start);
    const std::string line =
        report.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
    // A blank line or a line holding ": " ends the value, since ValueLines never leaves ": " on a
    // continuation line.
    if (Trim(line).empty() || line.find(": ") != std::string::npos) break;
    value += "\r\n" + Trim(line);
  }
  return value;
}

bool ReportItemEquals(const std::string& report, const std::string& key, const std::string& value) {
  const auto at = ItemValueStart(report, key);
  if (at == std::string::npos) return false;
  std::string expected = value;
  if (value.find_first_of("\r\n") != std::string::npos) {
    // The line break before the ": " starts the line (the value itself may
    // be empty, with the line's own break right at its start).
    const auto line_start = report.rfind("\r\n", at - 2) + 2;
    // The indent is the value's column, so rebuilt continuation lines match the ones Text wrote.
    const std::string indent(at - line_start, ' ');
    const auto lines = ValueLines(value);
    expected = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i) expected += "\r\n" + indent + lines[i];
  }
  // CR LF must follow the expected text, so a longer value with the same beginning does not match.
  return report.compare(at, expected.size(), expected) == 0 &&
         report.compare(at + expected.size(), 2, "\r\n") == 0;
}

}  // namespace hv
