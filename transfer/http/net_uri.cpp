#include "transfer/http/net_uri.h"

#include <algorithm>

namespace {

// Cuts the text from the first "#" off into bookmark; true when it found one.
bool CutBookmark(std::string& text, std::string& bookmark) {
  const auto hash = text.find('#');
  if (hash == std::string::npos) return false;
  bookmark = text.substr(hash + 1);
  text.erase(hash);
  return true;
}

}  // namespace

void TNetURI::SetURI(std::string uri) {
  *this = TNetURI();
  std::replace(uri.begin(), uri.end(), '\\', '/');
  const auto scheme_end = uri.find("://");
  const bool absolute = scheme_end != std::string::npos;
  std::string rest = uri;
  if (absolute) {
    Protocol = uri.substr(0, scheme_end);
    rest = uri.substr(scheme_end + 3);
    const auto slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    // The slash after the authority is dropped here and put back as Path's leading "/" below.
    rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    const auto at = authority.find('@');
    if (at != std::string::npos) {
      const std::string user_info = authority.substr(0, at);
      authority.erase(0, at + 1);
      const auto colon = user_info.find(':');
      Username = user_info.substr(0, colon);
      // A password is kept only with a non-empty user name, so ":p@host" sets neither.
      if (!Username.empty() && colon != std::string::npos) Password = user_info.substr(colon + 1);
    }
    const auto colon = authority.find(':');
    Host = authority.substr(0, colon);
    if (colon != std::string::npos) Port = authority.substr(colon + 1);
  }
  auto query = rest.find('?');
  // With no "?", Params starts at the first "=", so "page=3" gives Document "page" and Params
  // "=3".
  if (query == std::string::npos) query = rest.find('=');
  const std::string before_query = rest.substr(0, query);
  const auto last_slash = before_query.rfind('/');
  const std::size_t path_end = last_slash == std::string::npos ? 0 : last_slash + 1;
  if (absolute) Path.push_back('/');
  Path.append(before_query.data(), path_end);
  Document = before_query.substr(path_end);
  Params = query == std::string::npos ? std::string() : rest.substr(query);
  // An absolute URL takes the bookmark from Document when it holds a "#", otherwise from Params; a
  // relative URL takes it only from Params.
  if (!(absolute && CutBookmark(Document, Bookmark))) CutBookmark(Params, Bookmark);
}
