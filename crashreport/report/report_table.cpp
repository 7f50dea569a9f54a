/*
 * Builds fixed-width text tables framed by '|' and dash lines. Column widths start from the given
 * minimums and grow to fit the headers and every cell passed to AddRow. Text is meant to run after
 * all rows are in, so each cell is padded to its column's final width.
 */
#include "crashreport/report/report_table.h"

#include <algorithm>

namespace hv {
namespace {

std::string Padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string CellRow(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) {
  std::string line = "|";
  for (std::size_t i = 0; i < widths.size(); ++i)
    line += Padded(i < cells.size() ? cells[i] : "", widths[i]) + "|";
  return line + "\r\n";
}

}  // namespace

ReportTable::ReportTable(std::vector<std::string> headers, std::vector<std::size_t> minimum_widths)
    : headers_(std::move(headers)), widths_(std::move(minimum_widths)) {
  // Columns without a given minimum start at 0, and extra minimums beyond the header count are
  // dropped.
  widths_.resize(headers_.size(), 0);
  for (std::size_t i = 0; i < headers_.size(); ++i)
    widths_[i] = std::max(widths_[i], headers_[i].size());
}

void ReportTable::AddRow(std::vector<std::string> cells) {
  for (std::size_t i = 0; i < cells.size() && i < widths_.size(); ++i) {
    widths_[i] = std::max(widths_[i], cells[i].size());
  }
  rows_.push_back(Row{Row::Kind::kCells, std::move(cells)});
}

void ReportTable::AddSeparatorRow() {
  rows_.push_back(Row{Row::Kind::kSeparator, {}});
}
void ReportTable::AddEmptyRow() {
  rows_.push_back(Row{Row::Kind::kEmpty, {}});
}
void ReportTable::AddHeadingRow(std::string text) {
  rows_.push_back(Row{Row::Kind::kHeading, {std::move(text)}});
}

std::string HeaderOnlySection(const std::string& header_text) {
  const std::string header = header_text + ":";
  // The dash line is as long as the header with its colon, and an empty line follows.
  return header + "\r\n" + std::string(header.size(), '-') + "\r\n\r\n";
}

std::string ReportTable::Text() const {
  // The total width is every column plus one '|' per border: widths 8 and 5 give 8 + 5 + 3 = 16.
  std::size_t width = widths_.size() + 1;
  for (const auto w : widths_) width += w;
  const std::string dashes = std::string(width, '-') + "\r\n";
  std::string text = dashes + CellRow(headers_, widths_) + dashes;
  for (const Row& row : rows_) {
    switch (row.kind) {
      case Row::Kind::kCells: text += CellRow(row.cells, widths_); break;
      case Row::Kind::kSeparator: text += "|" + std::string(width - 2, '-') + "|\r\n"; break;
      case Row::Kind::kEmpty: text += "|" + std::string(width - 2, ' ') + "|\r\n"; break;
      // Separator, empty and heading rows span the whole inner width, width - 2, ignoring the
      // column borders.
      case Row::Kind::kHeading: text += "|" + Padded(row.cells.front(), width - 2) + "|\r\n"; break;
    }
  }
  return text + dashes + "\r\n";
}

}  // namespace hv
