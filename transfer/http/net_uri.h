#pragma once
// The parts of a URL, as the HTTP client takes it apart: no decoding, no
// normalisation; what the URL says is what goes on the wire.
#include <string>

class TNetURI {
 public:
  TNetURI() = default;
  explicit TNetURI(const std::string& uri) { SetURI(uri); }

  void SetURI(std::string uri);

  std::string Protocol;
  std::string Username;
  std::string Password;
  std::string Host;
  std::string Port;  // text; empty when the URL names none
  std::string Path;
  std::string Document;
  std::string Params;
  std::string Bookmark;
};
