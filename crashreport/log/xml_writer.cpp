#include "crashreport/log/xml_writer.h"

namespace hv {
namespace {

// Large enough to make few writes, small enough to cost nothing in a
// crashed program.
constexpr std::size_t kFlushSize = 64 * 1024;

// "&#", the code point in decimal, ";": at least three digits, as the export
// has always written them.
void AppendReference(std::string& out, unsigned code_point) {
  char digits[8];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + code_point % 10);
    code_point /= 10;
  } while (code_point > 0 || count < 3);
  out += "&#";
  while (count > 0) out += digits[--count];
  out += ';';
}

std::string Indentation(std::size_t depth) {
  return std::string(2 * depth, ' ');
}

}  // namespace

void XmlWriter::StartElement(std::string_view name) {
  if (start_tag_open_) buffer_ += ">\r\n";
  buffer_ += Indentation(open_.size());
  buffer_ += '<';
  buffer_ += name;
  open_.emplace_back(name);
  start_tag_open_ = true;
}

void XmlWriter::Attribute(std::string_view name, std::string_view value) {
  buffer_ += ' ';
  buffer_ += name;
  buffer_ += "=\"";
  AppendEscaped(value);
  buffer_ += '"';
}

void XmlWriter::EndElement() {
  const std::string name = std::move(open_.back());
  open_.pop_back();
  if (start_tag_open_) {
    buffer_ += "/>\r\n";
  } else {
    buffer_ += Indentation(open_.size());
    buffer_ += "</";
    buffer_ += name;
    buffer_ += ">\r\n";
  }
  start_tag_open_ = false;
  FlushWhenFull();
}

void XmlWriter::Finish() {
  Flush();
}

// Tab, line feed, carriage return, the five markup characters and every byte
// from 127 up as a character reference, so the file is plain ASCII whatever
// code page the reader assumes; the other
// control characters, which XML 1.0 cannot carry at all, as "?".
void XmlWriter::AppendEscaped(std::string_view text) {
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 && c != '\t' && c != '\n' && c != '\r') {
      // Not even as a character reference: a parser refuses the whole file.
      buffer_ += '?';
    } else if (code < 32 || code >= 127 || c == '"' || c == '&' || c == '\'' || c == '<' ||
               c == '>') {
      AppendReference(buffer_, code);
    } else {
      buffer_ += c;
    }
    // A value may be megabytes long.
    FlushWhenFull();
  }
}

void XmlWriter::FlushWhenFull() {
  if (buffer_.size() >= kFlushSize) Flush();
}

void XmlWriter::Flush() {
  out_.WriteBuffer(buffer_.data(), buffer_.size());
  buffer_.clear();
}

}  // namespace hv
