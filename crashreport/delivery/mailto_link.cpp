/*
 * Builds percent-encoded mailto links and puts them into a mail handler's command. Encode keeps
 * letters, digits, "-", bytes from 128 up and the characters the caller lists, and writes every
 * other byte as "%XX".
 */
#include "crashreport/delivery/mailto_link.h"

#include <cstdio>

namespace hv {
namespace {

bool Alphanumeric(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string Encode(std::string_view text, std::string_view also_kept) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (Alphanumeric(byte) || byte >= 128 || c == '-' ||
        also_kept.find(c) != std::string_view::npos) {
      out += c;
    } else {
      char escaped[4];
      // Three characters and the terminator fit in escaped[4]; a space becomes "%20".
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      out += escaped;
    }
  }
  return out;
}

}  // namespace

std::string MailtoEncode(std::string_view text) {
  return Encode(text, {});
}

std::string MailtoUrl(std::string_view recipients, std::string_view subject,
                      std::string_view body) {
  return "mailto:" + Encode(recipients, "@._+,;") + "?Subject=" + MailtoEncode(subject) +
         "&Body=" + MailtoEncode(body);
}

std::string MailtoCommandLine(std::string_view command, std::string_view url) {
  std::string line;
  std::size_t start = 0;
  while (true) {
    // The search runs over the command, not the built line, so a "%1" inside the link is not
    // expanded again. A command without "%1" comes back without the link.
    const std::size_t at = command.find("%1", start);
    if (at == std::string_view::npos) break;
    line.append(command.substr(start, at - start));
    line.append(url);
    start = at + 2;
  }
  line.append(command.substr(start));
  return line;
}

}  // namespace hv
