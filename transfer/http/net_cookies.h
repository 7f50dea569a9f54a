#pragma once
// The cookie jar of the HTTP client: cookies from "Set-cookie" and
// "Set-cookie2" headers, kept per domain and sent back on later requests.
// Times are seconds since 1970-01-01 UTC.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TNetNetscapeCookie {
 public:
  TNetNetscapeCookie() = default;
  TNetNetscapeCookie(const TNetNetscapeCookie&) = delete;
  TNetNetscapeCookie& operator=(const TNetNetscapeCookie&) = delete;
  virtual ~TNetNetscapeCookie() = default;

  // Takes a header value: NAME=VALUE, then attributes separated by ";".
  void Parse(const std::string& header, std::int64_t now);

  std::string CookieName;
  std::string Value;
  std::string Path;
  std::string Domain;
  std::string Version;
  std::string Comment;
  bool Secure = false;
  int MaxAge = -1;
  std::optional<std::int64_t> Expires;  // none: lives as long as the jar
  // When the jar stored it, counted in stores: the oldest goes first when
  // the jar is full.
  std::uint64_t StoredOrder = 0;

 protected:
  // Takes one attribute (name in capitals); false when it is not one of ours.
  virtual bool TakeAttribute(const std::string& name, const std::string& value, bool has_value);
};

// From "Set-cookie".
class TNetCookieRFC2109 final : public TNetNetscapeCookie {};

// From "Set-cookie2", with its own attributes.
class TNetCookieRFC2965 final : public TNetNetscapeCookie {
 public:
  std::string CommentURL;
  bool Discard = false;
  std::vector<int> PortList{80};

 protected:
  bool TakeAttribute(const std::string& name, const std::string& value, bool has_value) override;
};

using TNetCookieList = std::vector<std::unique_ptr<TNetNetscapeCookie>>;
// One cookie list per domain, in the order the domains were first seen.
using TNetCookies = std::vector<std::pair<std::string, TNetCookieList>>;

class TNetCookieManager {
 public:
  enum class Kind { kSetCookie, kSetCookie2 };

  // Bounds of the jar, so that no server can make it, or the lookups in it,
  // grow without end. Beyond them the oldest cookie is dropped.
  static constexpr std::size_t kMaxCookiesPerDomain = 50;
  static constexpr std::size_t kMaxCookies = 3000;

  static std::int64_t Now();

  // Stores the cookie of one header value received from host, unless its
  // domain does not fit the host or its name or value holds a control
  // character; replaces a cookie of the same name there. A fitting domain of
  // a single label counts as the host.
  void AddServerCookie(const std::string& header, Kind kind, const std::string& host,
                       std::int64_t now = Now());
  // Deletes every cookie whose expiry lies in the past.
  void DeleteExpired(std::int64_t now = Now());
  // The Cookie value for a request to host with the directory path (ending
  // in "/"): empty when no cookie applies.
  std::string CookieHeader(const std::string& host, const std::string& path) const;

  const TNetCookies& Cookies() const noexcept { return cookies_; }

 private:
  void DropOldest(TNetCookies::iterator domain);
  void DropOldestOfAll();

  TNetCookies cookies_;
  std::size_t count_ = 0;
  std::uint64_t stores_ = 0;
};

// Whether a cookie's domain fits the host that sent it.
bool CookieDomainFits(const std::string& domain, const std::string& host);
