/*
 * Converts the report's General and CPU text into rich-text documents. Lines are split at CR LF
 * and sorted by role (banner, header, dash line, labelled value). Coloured and LabelledText then
 * wrap them in colour and bold control words, and Paragraphs joins them. RichTextDocument encloses
 * the result, and the rich_colour indices refer to its colour table. The CPU page also gets tab
 * stops taken from its column widths.
 */
#include "crashreport/dialog/rich_report_text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace hv {
namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Only CR LF separates lines; empty text gives no lines, a trailing CR LF adds no empty line,
  // and "a\r\n\r\nb" gives "a", "" and "b".
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

bool IsDashLine(const std::string& line) {
  return !line.empty() && line.find_first_not_of('-') == std::string::npos;
}

std::string Coloured(int colour, const std::string& text, bool bold = false) {
  // Empty text emits nothing, not even a colour switch.
  if (text.empty()) return {};
  std::string out = "\\cf" + std::to_string(colour) + (bold ? "\\b " : " ") + EscapeRichText(text);
  if (bold) out += "\\b0 ";
  return out;
}

// "LABEL: value" with the label (and its ": ") in one colour and the value in
// another; text without ": " is all value.
std::string LabelledText(const std::string& text, int label_colour, bool bold_label) {
  // Only the first ": " splits: "Version: 1.2" gives the label "Version: " and the value "1.2".
  const std::size_t colon = text.find(": ");
  if (colon == std::string::npos) return Coloured(rich_colour::kValue, text);
  return Coloured(label_colour, text.substr(0, colon + 2), bold_label) +
         Coloured(rich_colour::kValue, text.substr(colon + 2));
}

std::string Paragraphs(const std::vector<std::string>& lines) {
  std::string body;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    body += lines[i];
    if (i + 1 < lines.size()) body += "\\par\r\n";
  }
  return body;
}

// Splits a CPU line into its columns, which are separated by three or more
// blanks.
std::vector<std::string> CpuColumns(const std::string& line) {
  std::vector<std::string> columns;
  std::size_t start = 0;
  while (true) {
    // Two blanks stay inside a column; trailing blanks end the line without an empty column, while
    // a line starting with three blanks gets an empty first column.
    const std::size_t gap = line.find("   ", start);
    if (gap == std::string::npos) {
      columns.push_back(line.substr(start));
      return columns;
    }
    columns.push_back(line.substr(start, gap - start));
    start = line.find_first_not_of(' ', gap);
    if (start == std::string::npos) return columns;
  }
}

}  // namespace

std::string EscapeRichText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += c;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\\par\r\n";
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::string RichTextDocument(const RichTextFont& font, const std::string& body) {
  char header[512];
  // The colour table opens with an empty entry, so rich_colour indices 1 to 4 address the four
  // colours after it.
  std::snprintf(header, sizeof header,
                "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1040{\\fonttbl{\\f0\\fmodern\\fprq1"
                "\\fcharset%d %s;}}\r\n{\\colortbl "
                ";\\red0\\green100\\blue100;\\red0\\green0\\blue0;\\red40\\green40\\blue40;"
                "\\red0\\green0\\blue160;}\r\n",
                font.CharSet, EscapeRichText(font.Face).c_str());
  // \fs counts half-points, so a base size of 8 is written as \fs16.
  return header + ("\\f0\\fs" + std::to_string(2 * font.BaseSize) + " ") + body + "}";
}

std::string GeneralRichText(const RichTextFont& font, const std::string& general_text) {
  const std::vector<std::string> lines = SplitLines(general_text);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const bool header = i + 1 < lines.size() && IsDashLine(lines[i + 1]);
    // The first line is the banner even when dashes follow it; the dash test comes before the
    // header test, so a dash line above another stays plain.
    if (i == 0) {
      out.push_back(Coloured(rich_colour::kBanner, line, true));
    } else if (IsDashLine(line)) {
      out.push_back(Coloured(rich_colour::kHeader, line));
    } else if (header) {
      out.push_back(Coloured(rich_colour::kHeader, line, true));
    } else {
      out.push_back(LabelledText(line, rich_colour::kLabel, false));
    }
  }
  return RichTextDocument(font, Paragraphs(out));
}

std::string CpuRichText(const RichTextFont& font, const std::string& cpu_text) {
  const std::vector<std::string> lines = SplitLines(cpu_text);
  // One tab stop per column, after the widest text of the columns before
  // it; the report font is fixed-pitch, about 0.6 of its size wide.
  std::vector<std::size_t> widths;
  for (const std::string& line : lines) {
    if (IsDashLine(line)) continue;
    const auto columns = CpuColumns(line);
    if (columns.size() > widths.size()) widths.resize(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c)
      widths[c] = std::max(widths[c], columns[c].size());
  }
  // A point is 20 twips and a character about 0.6 of the size wide, giving 12 twips per point of
  // size: at size 8, 96 twips per character.
  const int twips_per_character = 12 * font.BaseSize;
  std::string stops = "\\pard";
  std::size_t position = 0;
  // Each stop lies after the previous columns plus their three-blank gaps: widths 10, 8 and 5 at
  // size 8 give stops at 1248 and 2304 twips, and the last column needs none.
  for (std::size_t c = 0; c + 1 < widths.size(); ++c) {
    position += widths[c] + 3;
    stops += "\\tx" + std::to_string(position * static_cast<std::size_t>(twips_per_character));
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Here a line starting with '-' counts as a dash line, and its dash runs go to the same tab
    // stops as the columns.
    if (line.find('-') == 0) {  // the dash lines under the headers
      std::string dashes;
      for (const std::string& column : CpuColumns(line)) {
        dashes += (dashes.empty() ? "" : "\\tab ") + Coloured(rich_colour::kHeader, column);
      }
      out.push_back(dashes);
      continue;
    }
    // The line just above a dash line is a header row, all bold; other rows show each column's
    // label bold in the header colour and its value in the value colour.
    const bool header = i + 1 < lines.size() && lines[i + 1].find('-') == 0;
    std::string paragraph;
    for (const std::string& column : CpuColumns(line)) {
      if (!paragraph.empty()) paragraph += "\\tab ";
      paragraph += header ? Coloured(rich_colour::kHeader, column, true)
                          : LabelledText(column, rich_colour::kHeader, true);
    }
    out.push_back(paragraph);
  }
  // The tab stops come before the first paragraph, so every line shares them.
  return RichTextDocument(font, stops + " " + Paragraphs(out));
}

}  // namespace hv
