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

}  // namespace

std::vector<std::string> ValueLines(const std::string& value) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\r' || c == '\n') {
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
        laid.insert(at, column - at, ' ');
      }
      longest = std::max(longest, laid.size());
      lines.push_back(std::move(laid));
    }
    if (!text.empty()) text += kLineBreak;
    text += block.header + ":" + kLineBreak + std::string(longest, '-') + kLineBreak;
    for (const auto& line : lines) text += line + kLineBreak;
  }
  return text;
}

}  // namespace hv
