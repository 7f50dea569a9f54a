/*
 * Reduces the system's proxy list to one host:port text and splits such a text into trimmed host
 * and port fields.
 */
#include "installer/proxy_setting.h"

#include "base/ansi_string.h"

namespace hv {

std::string ProxyTextFromList(const std::optional<std::string>& list) {
  if (!list || list->empty()) return std::string(kNoProxy);
  std::string_view text = *list;
  // "ftp=f:21;http=p1:3128;https=s:1" gives "p1:3128".
  if (const auto http = text.find("http="); http != std::string_view::npos) {
    text.remove_prefix(http + 5);
    if (const auto semicolon = text.find(';'); semicolon != std::string_view::npos) {
      text = text.substr(0, semicolon);
    }
  }
  if (text.find(':') == std::string_view::npos) return std::string(kNoProxy);
  return std::string(text);
}

ProxyFields SplitProxyText(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return {Trim(text), ""};
  // kNoProxy "  :0" splits into an empty host and port "0"; a port keeps at most 10 characters
  // before trimming.
  return {Trim(text.substr(0, colon)), Trim(text.substr(colon + 1, 10))};
}

}  // namespace hv
