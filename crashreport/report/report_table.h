#pragma once
// The bar tables of a report (call stack, modules): each column as wide as
// its longest cell, "|" around every cell, dash lines above and below the
// column headers and after the rows, then one empty line.
#include <string>
#include <vector>

namespace hv {

class ReportTable {
 public:
  ReportTable(std::vector<std::string> headers, std::vector<std::size_t> minimum_widths);

  void AddRow(std::vector<std::string> cells);
  // Lines across the whole table: "|" + W-2 dashes + "|".
  void AddSeparatorRow();
  // "|" + W-2 blanks + "|".
  void AddEmptyRow();
  // "|" + the text padded with blanks to W-2 + "|".
  void AddHeadingRow(std::string text);

  std::string Text() const;

 private:
  struct Row {
    enum class Kind { kCells, kSeparator, kEmpty, kHeading } kind;
    std::vector<std::string> cells;  // one cell for a heading
  };
  std::vector<std::string> headers_;
  std::vector<std::size_t> widths_;
  std::vector<Row> rows_;
};

// A section switched off: its header line, a dash line as long, and an
// empty line.
std::string HeaderOnlySection(const std::string& header_text);

}  // namespace hv
