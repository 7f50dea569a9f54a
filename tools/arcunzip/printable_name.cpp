/*
 * Escapes the bytes of an archive member name that a terminal could act on, so the name can be
 * printed. IsUtf8 decides once, for the whole name, whether C1 controls are looked for as two-byte
 * UTF-8 sequences or as single bytes. PrintableName then copies the name byte by byte, doubling
 * backslashes and turning each control byte into a four-character \xNN through AppendEscaped.
 */
#include "tools/arcunzip/printable_name.h"

#include <cstdio>

namespace {

// Well-formed UTF-8: lead bytes C2 to F4, each followed by its continuation
// bytes (overlong forms and surrogates need not be told apart here: they hold
// no C1 control).
bool IsUtf8(const std::string& text) {
  // A lead byte from 0x80 to 0xC1 or from 0xF5 to 0xFF fails the whole name. For example, "A\xC3"
  // fails because its two-byte sequence runs past the end.
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
      length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
      length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
      length = 4;
    else if (lead >= 0x80)
      return false;
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

void AppendEscaped(std::string& out, unsigned char byte) {
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  out += escaped;
}

}  // namespace

std::string PrintableName(const std::string& name) {
  const bool utf8 = IsUtf8(name);
  std::string printable;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    // In a UTF-8 name the preceding check proves the byte after C2 is a continuation byte, so <=
    // 0x9F picks exactly 80 to 9F. Both bytes are escaped, and i skips the second one.
    const bool c1 = utf8 ? byte == 0xC2 && i + 1 < name.size() &&
                               static_cast<unsigned char>(name[i + 1]) <= 0x9F
                         : byte >= 0x80 && byte <= 0x9F;
    if (name[i] == '\\') {
      printable += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendEscaped(printable, byte);
    } else if (c1 && utf8) {
      AppendEscaped(printable, byte);
      AppendEscaped(printable, static_cast<unsigned char>(name[++i]));
    } else if (c1) {
      AppendEscaped(printable, byte);
    } else {
      printable += name[i];
    }
  }
  return printable;
}
