/*
 * Reads header values out of the stored raw lines and formats one header line for sending.
 * AllValues scans the lines in order, matching trimmed names without regard to case and joining
 * the lines that follow onto the value when they begin with a blank or tab. Values takes the first
 * of those results. FormatLine builds "name: value" and breaks it at blanks, tabs or commas into
 * lines no longer than kFoldWidth wherever such a break point exists.
 */
#include "transfer/http/net_header_list.h"

#include "base/ansi_string.h"

namespace {

constexpr std::size_t kFoldWidth = 1024;

bool IsContinuation(const std::string& line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

}  // namespace

std::vector<std::string> TNetHeaderList::AllValues(std::string_view name) const {
  std::vector<std::string> values;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    // A continuation line that follows a header of another name, or no header at all, is skipped
    // here, so its text is never attached to anything.
    if (IsContinuation(line)) continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos || !hv::SameText(hv::Trim(line.substr(0, colon)), name))
      continue;
    std::string value = hv::Trim(line.substr(colon + 1));
    // Taking the continuations advances i past them, so the outer loop resumes at the next header;
    // "X: a" followed by " b" gives "a b".
    while (i + 1 < lines_.size() && IsContinuation(lines_[i + 1])) {
      value += ' ';
      value += hv::Trim(lines_[++i]);
    }
    values.push_back(std::move(value));
  }
  return values;
}

std::string TNetHeaderList::Values(std::string_view name) const {
  auto values = AllValues(name);
  return values.empty() ? std::string() : std::move(values.front());
}

std::string TNetHeaderList::FormatLine(std::string_view name, std::string_view value) {
  std::string line = std::string(name) + ": " + std::string(value);
  std::string folded;
  // The first line is never folded before its value.
  std::size_t value_start = name.size() + 2;
  while (line.size() > kFoldWidth) {
    // The search covers positions 0 to 1023 only, so a cut at a blank leaves at most 1023
    // characters and a cut after a comma at most 1024.
    const auto fold = line.find_last_of(" \t,", kFoldWidth - 1);
    // A break point that is only in the name or the ": " is not used, and the rest stays one long
    // line.
    if (fold == std::string::npos || fold < value_start) break;
    // A comma stays at the end of its line; a blank or tab becomes the
    // leading blank of the next.
    const std::size_t cut = line[fold] == ',' ? fold + 1 : fold;
    folded += line.substr(0, cut) + "\r\n";
    const std::string rest = hv::TrimLeft(line.substr(cut));
    line.assign(1, ' ');
    line += rest;
    // Position 0 is now the leading blank; cutting there would emit an empty line and make no
    // progress.
    value_start = 1;
  }
  return folded + line + "\r\n";
}
