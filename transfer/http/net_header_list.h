#pragma once
// Header lines of the form name, colon, blank, value. Names match without
// regard to case; a line that begins with a blank or a tab continues the
// value of the line before it.
#include <string>
#include <string_view>
#include <vector>

class TNetHeaderList {
 public:
  void Clear() noexcept { lines_.clear(); }
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  const std::vector<std::string>& Lines() const noexcept { return lines_; }

  // The value of the first header of that name, continuation lines
  // appended after one blank; empty when absent.
  std::string Values(std::string_view name) const;
  // The values of every header of that name, in order.
  std::vector<std::string> AllValues(std::string_view name) const;

  // "name: value", folded into lines of at most 1024 characters at blanks,
  // tabs or commas, each continuation line beginning with a blank; every
  // line ends in CR LF.
  static std::string FormatLine(std::string_view name, std::string_view value);

 private:
  std::vector<std::string> lines_;
};
