#pragma once
// A numbered section of a report: headers with their items, laid out so that
// every ": " of a block stands in one column and continuation lines start
// under the first character of their value.
#include <string>
#include <vector>

namespace hv {

class TLogItem {
 public:
  // Headers are numbered from start_number + 1.
  explicit TLogItem(int start_number = 0) : next_number_(start_number + 1) {}

  void AddHeader(std::string text);
  // The item keeps its number when it is not written.
  void AddItem(const std::string& label, const std::string& value, bool written = true);

  // The laid-out blocks, an empty line between two blocks; every line ends
  // with CR LF. Headers without a written item are left out.
  std::string Text() const;

 private:
  struct Block {
    std::string header;
    int number = 0;
    int item_count = 0;
    std::vector<std::string> lines;  // item lines and their continuation lines
  };
  std::vector<Block> blocks_;
  int next_number_;
};

// The lines of an item value that holds line breaks, as the report writes
// them: every ": " turned into ":_" and empty or blank lines into ".".
std::vector<std::string> ValueLines(const std::string& value);

// Item lookup in a report text, as the log reads its stored reports: "1.3"
// finds the item of that number; its value runs on over the continuation
// lines, each trimmed, joined with CR LF. Empty when the item is absent.
std::string ReportItem(const std::string& report, const std::string& key);
// Whether the item's value is `value` as the layout writes it (continuation
// lines indented to the value's column).
bool ReportItemEquals(const std::string& report, const std::string& key, const std::string& value);

}  // namespace hv
