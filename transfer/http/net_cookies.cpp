/*
 * Parses Set-cookie and Set-cookie2 values into cookie objects and keeps them in per-domain lists.
 * AddServerCookie parses a value, checks its domain against the sending host, then either replaces
 * a same-named cookie or appends one and enforces both bounds. DeleteExpired prunes by time, and
 * CookieHeader picks the cookies for a request. The jar never holds an empty domain list, and
 * count_ always equals the number of cookies stored.
 */
#include "transfer/http/net_cookies.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "base/ansi_string.h"
#include "base/decimal_text.h"
#include "transfer/http/net_internet_date.h"
#include "transfer/http/net_ipv4_address.h"

namespace {

// Strips at most one quote at each end: a value "/a" written with its quotes gives /a, and a lone
// quote gives an empty string.
std::string Unquote(std::string text) {
  if (!text.empty() && text.front() == '"') text.erase(0, 1);
  if (!text.empty() && text.back() == '"') text.pop_back();
  return text;
}

// Numbers outside the range of int fail, so a Max-Age too large to hold falls back to -1.
bool ParseInteger(const std::string& text, int& value) {
  const auto number =
      hv::ParseDecimal(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  if (number) value = static_cast<int>(*number);
  return number.has_value();
}

// A cookie of domain D applies to a host that is D, or, for a domain that
// begins with ".", any host that ends in it or is D without its dot.
bool DomainApplies(const std::string& domain, const std::string& host) {
  const std::string d = hv::LowerCase(domain);
  const std::string h = hv::LowerCase(host);
  if (d.empty()) return false;
  if (d.front() != '.') return d == h;
  return hv::EndsWith(h, d) || h == d.substr(1);
}

// CR or LF in a name or value would start a header of its own in the next
// request's Cookie line; no other control character belongs there either.
bool HasControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// "com", ".example".
bool IsSingleLabel(const std::string& domain) {
  // A leading dot is ignored: .example is a single label, .a.example is not.
  const std::string label = !domain.empty() && domain.front() == '.' ? domain.substr(1) : domain;
  return label.find('.') == std::string::npos;
}

template <typename Cookies>
auto OldestOf(Cookies& list) {
  return std::min_element(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return a->StoredOrder < b->StoredOrder;
  });
}

}  // namespace

void TNetNetscapeCookie::Parse(const std::string& header, std::int64_t now) {
  // Splits at every semicolon and trims each piece; even an empty header yields one item, so
  // items[0] exists.
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const auto semicolon = header.find(';', start);
    items.push_back(hv::Trim(
        header.substr(start, semicolon == std::string::npos ? semicolon : semicolon - start)));
    if (semicolon == std::string::npos) break;
    start = semicolon + 1;
  }
  // The first item is NAME=VALUE split at its first equals sign: a=b=c gives a and b=c; without an
  // equals sign the whole item is the name.
  const auto equals = items[0].find('=');
  CookieName = items[0].substr(0, equals);
  Value = equals == std::string::npos ? std::string() : items[0].substr(equals + 1);
  bool has_expires = false;
  for (std::size_t i = 1; i < items.size(); ++i) {
    const auto eq = items[i].find('=');
    const std::string name = hv::UpperCase(hv::Trim(items[i].substr(0, eq)));
    const std::string value =
        eq == std::string::npos ? std::string() : hv::Trim(items[i].substr(eq + 1));
    if (name == "EXPIRES") {
      std::int64_t seconds = 0;
      // Any Expires attribute, even one whose date does not parse, keeps Max-Age from setting the
      // expiry.
      has_expires = true;
      if (ParseInternetDate(value, seconds)) Expires = seconds;
    } else {
      TakeAttribute(name, value, eq != std::string::npos);
    }
  }
  // Max-Age counts from now: with now 1000 and Max-Age=60, Expires becomes 1060; a MaxAge of -1
  // means none was given or it did not parse.
  if (!has_expires && MaxAge >= 0) Expires = now + MaxAge;
}

bool TNetNetscapeCookie::TakeAttribute(const std::string& name, const std::string& value,
                                       bool has_value) {
  if (name == "PATH") {
    Path = Unquote(value);
  } else if (name == "DOMAIN") {
    Domain = value;
  } else if (name == "SECURE" && !has_value) {
    Secure = true;
  } else if (name == "MAX-AGE") {
    if (!ParseInteger(value, MaxAge)) MaxAge = -1;
  } else if (name == "VERSION") {
    Version = value;
  } else if (name == "COMMENT") {
    Comment = value;
  } else {
    return false;
  }
  return true;
}

bool TNetCookieRFC2965::TakeAttribute(const std::string& name, const std::string& value,
                                      bool has_value) {
  if (TNetNetscapeCookie::TakeAttribute(name, value, has_value)) return true;
  if (name == "COMMENTURL") {
    CommentURL = Unquote(value);
  } else if (name == "DISCARD") {
    Discard = true;
  } else if (name == "PORT") {
    // A Port attribute replaces the default {80}: "80, 8080" gives {80, 8080}, and entries that do
    // not parse are skipped.
    PortList.clear();
    const std::string list = Unquote(value);
    std::size_t start = 0;
    for (;;) {
      const auto comma = list.find(',', start);
      int port = 0;
      if (ParseInteger(
              hv::Trim(list.substr(start, comma == std::string::npos ? comma : comma - start)),
              port)) {
        PortList.push_back(port);
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  } else {
    return false;
  }
  return true;
}

bool CookieDomainFits(const std::string& domain, const std::string& host) {
  hv::sockets::Ipv4Address address;
  // An IPv4 host or an undotted domain must match exactly; otherwise the domain must equal the
  // host from its first dot on, so a.b.example takes .b.example but not .example.
  if (ParseDottedQuad(host, address) || domain.empty() || domain.front() != '.')
    return domain == host;
  const auto dot = host.find('.');
  return dot != std::string::npos && domain == host.substr(dot);
}

std::int64_t TNetCookieManager::Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void TNetCookieManager::AddServerCookie(const std::string& header, Kind kind,
                                        const std::string& host, std::int64_t now) {
  // The header kind picks the cookie class, and with it the attributes the parse accepts.
  std::unique_ptr<TNetNetscapeCookie> cookie;
  if (kind == Kind::kSetCookie) {
    cookie = std::make_unique<TNetCookieRFC2109>();
  } else {
    cookie = std::make_unique<TNetCookieRFC2965>();
  }
  cookie->Parse(header, now);
  if (HasControlCharacter(cookie->CookieName) || HasControlCharacter(cookie->Value)) return;
  // A cookie without Domain belongs to the sending host and so always fits it.
  if (cookie->Domain.empty()) cookie->Domain = host;
  if (!CookieDomainFits(cookie->Domain, host)) return;
  // A domain of one label that fits (".example" from a.example) would hand
  // the cookie to every host under that name: it stays with its host.
  if (IsSingleLabel(cookie->Domain)) cookie->Domain = host;
  // The counter rises with every store, replacements included, so a replaced cookie becomes the
  // newest.
  cookie->StoredOrder = ++stores_;
  auto domain = std::find_if(cookies_.begin(), cookies_.end(),
                             [&](const auto& entry) { return entry.first == cookie->Domain; });
  if (domain == cookies_.end()) {
    cookies_.emplace_back(cookie->Domain, TNetCookieList());
    domain = std::prev(cookies_.end());
  }
  TNetCookieList& list = domain->second;
  auto same = std::find_if(list.begin(), list.end(), [&](const auto& stored) {
    return hv::SameText(stored->CookieName, cookie->CookieName);
  });
  // A cookie with the same name, compared case-insensitively, is replaced in place, leaving the
  // count unchanged and the bounds unchecked.
  if (same != list.end()) {
    *same = std::move(cookie);
    return;
  }
  list.push_back(std::move(cookie));
  ++count_;
  // The domain bound is checked first; the new cookie has the highest order, so neither drop ever
  // removes it.
  if (list.size() > kMaxCookiesPerDomain) DropOldest(domain);
  if (count_ > kMaxCookies) DropOldestOfAll();
}

void TNetCookieManager::DropOldest(TNetCookies::iterator domain) {
  TNetCookieList& list = domain->second;
  list.erase(OldestOf(list));
  --count_;
  // Removing the emptied entry keeps every domain list in the jar non-empty.
  if (list.empty()) cookies_.erase(domain);
}

void TNetCookieManager::DropOldestOfAll() {
  auto oldest_domain = cookies_.end();
  std::uint64_t oldest = 0;
  // Scans every domain for the lowest StoredOrder; the jar is non-empty here, since count_ has
  // just passed the bound.
  for (auto domain = cookies_.begin(); domain != cookies_.end(); ++domain) {
    const std::uint64_t order = (*OldestOf(domain->second))->StoredOrder;
    if (oldest_domain == cookies_.end() || order < oldest) {
      oldest_domain = domain;
      oldest = order;
    }
  }
  DropOldest(oldest_domain);
}

void TNetCookieManager::DeleteExpired(std::int64_t now) {
  for (auto& [domain, list] : cookies_) {
    const std::size_t before = list.size();
    // Only cookies with an expiry strictly before now go; cookies without one stay.
    list.erase(std::remove_if(
                   list.begin(), list.end(),
                   [now](const auto& cookie) { return cookie->Expires && *cookie->Expires < now; }),
               list.end());
    count_ -= before - list.size();
  }
  // Domains left empty are removed afterwards, so no empty list remains.
  cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                [](const auto& entry) { return entry.second.empty(); }),
                 cookies_.end());
}

std::string TNetCookieManager::CookieHeader(const std::string& host,
                                            const std::string& path) const {
  std::vector<const TNetNetscapeCookie*> chosen;
  for (const auto& [domain, list] : cookies_) {
    if (!DomainApplies(domain, host)) continue;
    for (const auto& cookie : list) {
      // Secure cookies need a secure channel, which this client never has.
      if (!cookie->Path.empty() && hv::StartsWith(path, cookie->Path) && !cookie->Value.empty() &&
          !cookie->Secure) {
        chosen.push_back(cookie.get());
      }
    }
  }
  // Paths are compared uppercased and in descending order, so /a/b/ comes before its prefix /a/;
  // the stable sort keeps jar order among equal paths.
  std::stable_sort(chosen.begin(), chosen.end(), [](const auto* a, const auto* b) {
    return hv::UpperCase(a->Path) > hv::UpperCase(b->Path);
  });
  std::string header;
  for (const auto* cookie : chosen) {
    if (!header.empty()) header += "; ";
    header += cookie->CookieName + "=" + cookie->Value;
  }
  return header;
}
