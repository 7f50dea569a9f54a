#include "crashreport/log/xml_writer.h"

#include <array>
#include <cstdint>

namespace hv {
namespace {

// Large enough to make few writes, small enough to cost nothing in a
// crashed program.
constexpr std::size_t kFlushSize = 64 * 1024;

// The characters of Windows-1252's bytes 0x80 to 0x9F, the only ones that are
// not their byte's value in Unicode. The five bytes the code page leaves
// undefined keep their own value, as Windows' conversion (MultiByteToWideChar)
// gives them.
constexpr std::array<std::uint16_t, 32> kWindows1252Upper = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

unsigned CodePoint(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kWindows1252Upper[byte - 0x80] : byte;
}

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
// from 127 up as a reference to its Windows-1252 character, so the file is
// plain ASCII whatever code page the reader assumes; the other
// control characters, which XML 1.0 cannot carry at all, as "?".
void XmlWriter::AppendEscaped(std::string_view text) {
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 && c != '\t' && c != '\n' && c != '\r') {
      // Not even as a character reference: a parser refuses the whole file.
      buffer_ += '?';
    } else if (code < 32 || code >= 127 || c == '"' || c == '&' || c == '\'' || c == '<' ||
               c == '>') {
      AppendReference(buffer_, CodePoint(code));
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
