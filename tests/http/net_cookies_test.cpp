/*
 * Tests the cookie jar and its helpers: the rule for whether a cookie's domain fits a host, how
 * Set-Cookie and Set-Cookie2 headers become two cookie classes, and how a request's cookies are
 * chosen, ordered and joined. It also covers replacement, expiry, the per-domain and total bounds,
 * and the reading of HTTP dates. Every cookie is added at the fixed time kNow, so a Max-Age turns
 * into a known Expires, while DeleteExpired takes its own time. Cookies() exposes pairs of a
 * domain and its list of cookie pointers, which the tests use to count and to inspect classes.
 */
#include "transfer/http/net_cookies.h"

#include <gtest/gtest.h>

#include "transfer/http/net_internet_date.h"

namespace {

// Fixed clock for every AddServerCookie call, so Max-Age=60 must give Expires == kNow + 60.
constexpr std::int64_t kNow = 1700000000;  // 2023-11-14 22:13:20 UTC

struct DomainCase {
  const char* reason;
  const char* domain;
  const char* host;
  bool fits;
};

const DomainCase kDomains[] = {
    {"same host name", "www.example.com", "www.example.com", true},
    {"another host name", "example.com", "www.example.com", false},
    {"dotted domain is the host from its first dot", ".example.com", "www.example.com", true},
    {"dotted domain one level up does not fit", ".com", "www.example.com", false},
    {"comparison is exact", "WWW.example.com", "www.example.com", false},
    {"an address must be equal", "10.0.0.1", "10.0.0.1", true},
    {"no dotted domains for an address", ".0.0.1", "10.0.0.1", false},
};

TEST(CookieDomain, FitsTheHostThatSentIt) {
  for (const auto& c : kDomains) EXPECT_EQ(CookieDomainFits(c.domain, c.host), c.fits) << c.reason;
}

// Both headers come from host "h", so they share one domain entry and stay in the order added. The
// Set-Cookie header yields a TNetCookieRFC2109 and the Set-Cookie2 header a TNetCookieRFC2965.
// Quotes are stripped from Path and CommentURL, and the quoted Port list becomes the integers 81
// and 8080.
TEST(CookieParse, AttributesOfBothKinds) {
  TNetCookieManager jar;
  jar.AddServerCookie("sid=abc; path=\"/app/\"; Max-Age=60; secure; Version=1; Comment=c",
                      TNetCookieManager::Kind::kSetCookie, "h", kNow);
  jar.AddServerCookie("v2=x; Path=/; Port=\"81, 8080\"; Discard; CommentURL=\"http://c\"",
                      TNetCookieManager::Kind::kSetCookie2, "h", kNow);
  ASSERT_EQ(jar.Cookies().size(), 1u);
  const auto& list = jar.Cookies()[0].second;
  ASSERT_EQ(list.size(), 2u);
  const auto& first = *list[0];
  EXPECT_EQ(first.CookieName, "sid");
  EXPECT_EQ(first.Value, "abc");
  EXPECT_EQ(first.Path, "/app/");
  EXPECT_TRUE(first.Secure);
  EXPECT_EQ(first.MaxAge, 60);
  EXPECT_EQ(first.Expires, kNow + 60);
  EXPECT_EQ(first.Version, "1");
  EXPECT_EQ(first.Comment, "c");
  const auto* second = dynamic_cast<const TNetCookieRFC2965*>(list[1].get());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->PortList, (std::vector<int>{81, 8080}));
  EXPECT_TRUE(second->Discard);
  EXPECT_EQ(second->CommentURL, "http://c");
  EXPECT_FALSE(second->Expires) << "neither Expires nor Max-Age: lives as long as the jar";
  EXPECT_NE(dynamic_cast<const TNetCookieRFC2109*>(list[0].get()), nullptr);
}

// For "/a/b/", the longer paths come first (deep, then mid), then root and wide. "other" is left
// out because "/a/x/" is not a prefix of the request path; nopath, empty and secure are also
// absent. CookieHeader finds the cookie stored from "other.test" for "OTHER.test", although
// CookieDomainFits compares case by case.
TEST(CookieJar, ChoosesSortsAndJoinsTheCookiesOfARequest) {
  TNetCookieManager jar;
  const auto add = [&](const char* header, const char* host = "www.example.com") {
    jar.AddServerCookie(header, TNetCookieManager::Kind::kSetCookie, host, kNow);
  };
  add("root=1; Path=/");
  add("deep=2; Path=/a/b/");
  add("mid=3; Path=/a/");
  add("nopath=4");
  add("empty=; Path=/");
  add("secure=5; Path=/; Secure");
  add("other=6; Path=/a/x/");
  add("wide=7; Path=/; Domain=.example.com");
  add("elsewhere=8; Path=/", "other.test");
  EXPECT_EQ(jar.CookieHeader("www.example.com", "/a/b/"), "deep=2; mid=3; root=1; wide=7");
  EXPECT_EQ(jar.CookieHeader("api.example.com", "/a/"), "wide=7");
  EXPECT_EQ(jar.CookieHeader("evilwww.example.com.test", "/"), "")
      << "a domain is matched, not any text inside";
  EXPECT_EQ(jar.CookieHeader("OTHER.test", "/"), "elsewhere=8");
}

// "A=2" replaces "a=1" in place, so names are matched without case. The 1994 Expires is already
// past at kNow, yet old=3 is still sent until DeleteExpired runs. brief expires at kNow + 10, so
// it survives kNow + 5 and goes at kNow + 11. stranger, whose domain does not fit "h", never
// appears.
TEST(CookieJar, ReplacesASameNamedCookieAndDropsExpiredOnes) {
  TNetCookieManager jar;
  jar.AddServerCookie("a=1; Path=/", TNetCookieManager::Kind::kSetCookie, "h", kNow);
  jar.AddServerCookie("A=2; Path=/", TNetCookieManager::Kind::kSetCookie, "h", kNow);
  jar.AddServerCookie("old=3; Path=/; Expires=Sun, 06 Nov 1994 08:49:37 GMT",
                      TNetCookieManager::Kind::kSetCookie, "h", kNow);
  jar.AddServerCookie("brief=4; Path=/; Max-Age=10", TNetCookieManager::Kind::kSetCookie, "h",
                      kNow);
  jar.AddServerCookie("stranger=5; Path=/; Domain=elsewhere", TNetCookieManager::Kind::kSetCookie,
                      "h", kNow);
  EXPECT_EQ(jar.CookieHeader("h", "/"), "A=2; old=3; brief=4");
  jar.DeleteExpired(kNow + 5);
  EXPECT_EQ(jar.CookieHeader("h", "/"), "A=2; brief=4");
  jar.DeleteExpired(kNow + 11);
  EXPECT_EQ(jar.CookieHeader("h", "/"), "A=2");
}

TEST(CookieJar, ADomainOfOneLabelStaysWithItsHost) {
  TNetCookieManager jar;
  jar.AddServerCookie("wide=1; Path=/; Domain=.example", TNetCookieManager::Kind::kSetCookie,
                      "a.example", kNow);
  jar.AddServerCookie("tld=2; Path=/; Domain=com", TNetCookieManager::Kind::kSetCookie,
                      "www.example.com", kNow);
  EXPECT_EQ(jar.CookieHeader("b.example", "/"), "");
  EXPECT_EQ(jar.CookieHeader("a.example", "/"), "wide=1");
  EXPECT_EQ(jar.CookieHeader("www.example.com", "/"), "") << "a domain that does not fit";
}

// The four headers hold, in turn, CR, 0x01, DEL and tab inside a name or value, and each is
// refused whole. The later e=5 shows that the jar still takes valid cookies afterwards.
TEST(CookieJar, ControlCharactersInANameOrValueAreRefused) {
  TNetCookieManager jar;
  for (const char* header :
       {"a=1\r2; Path=/", "b\x01=1; Path=/", "c=\x7F; Path=/", "d=\t; Path=/"}) {
    jar.AddServerCookie(header, TNetCookieManager::Kind::kSetCookie, "h", kNow);
  }
  jar.AddServerCookie("e=5; Path=/", TNetCookieManager::Kind::kSetCookie, "h", kNow);
  EXPECT_EQ(jar.CookieHeader("h", "/"), "e=5");
}

// "name=name; Path=/" for a cookie named name.
std::string Cookie(const std::string& name) {
  return name + "=" + name + "; Path=/";
}

// Fills "h" up to kMaxCookiesPerDomain. Storing c0 again makes it the newest, so the extra cookie
// evicts c1, the oldest, instead of c0. The list stays exactly at the bound.
TEST(CookieJar, IsBoundedPerDomainDroppingTheOldestFirst) {
  TNetCookieManager jar;
  const auto add = [&](const std::string& name) {
    jar.AddServerCookie(Cookie(name), TNetCookieManager::Kind::kSetCookie, "h", kNow);
  };
  for (std::size_t i = 0; i < TNetCookieManager::kMaxCookiesPerDomain; ++i) {
    add("c" + std::to_string(i));
  }
  add("c0");     // stored again: now the newest
  add("extra");  // one too many: c1, the oldest, goes
  const std::string header = jar.CookieHeader("h", "/");
  EXPECT_EQ(header.find("c1=c1"), std::string::npos);
  EXPECT_NE(header.find("c0=c0"), std::string::npos);
  EXPECT_NE(header.find("c2=c2"), std::string::npos);
  EXPECT_NE(header.find("extra=extra"), std::string::npos);
  ASSERT_EQ(jar.Cookies().size(), 1u);
  EXPECT_EQ(jar.Cookies()[0].second.size(), TNetCookieManager::kMaxCookiesPerDomain);
}

// hosts * kMaxCookiesPerDomain fills the jar exactly, and the expected total after "late" equals
// kMaxCookies, only when kMaxCookies is a multiple of kMaxCookiesPerDomain. The eviction then
// takes c0 of h0.test, the first cookie stored across all domains.
TEST(CookieJar, IsBoundedInTotalDroppingTheOldestFirst) {
  TNetCookieManager jar;
  const std::size_t hosts =
      TNetCookieManager::kMaxCookies / TNetCookieManager::kMaxCookiesPerDomain;
  const auto host = [](std::size_t i) { return "h" + std::to_string(i) + ".test"; };
  for (std::size_t h = 0; h < hosts; ++h) {
    for (std::size_t i = 0; i < TNetCookieManager::kMaxCookiesPerDomain; ++i) {
      jar.AddServerCookie(Cookie("c" + std::to_string(i)), TNetCookieManager::Kind::kSetCookie,
                          host(h), kNow);
    }
  }
  jar.AddServerCookie(Cookie("late"), TNetCookieManager::Kind::kSetCookie, "late.test", kNow);
  std::size_t total = 0;
  for (const auto& [domain, list] : jar.Cookies()) total += list.size();
  EXPECT_EQ(total, TNetCookieManager::kMaxCookies);
  EXPECT_EQ(jar.CookieHeader(host(0), "/").find("c0=c0"), std::string::npos)
      << "the first cookie ever stored went";
  EXPECT_NE(jar.CookieHeader(host(0), "/").find("c1=c1"), std::string::npos);
  EXPECT_EQ(jar.CookieHeader("late.test", "/"), "late=late");
}

// When a domain's last cookie expires, the domain itself leaves Cookies() instead of staying as an
// empty list.
TEST(CookieJar, ForgetsDomainsWithoutCookies) {
  TNetCookieManager jar;
  jar.AddServerCookie("a=1; Path=/; Max-Age=10", TNetCookieManager::Kind::kSetCookie, "h", kNow);
  jar.DeleteExpired(kNow + 11);
  EXPECT_TRUE(jar.Cookies().empty());
}

// Four spellings of one instant must all give the same seconds: comma with a space-separated date,
// full weekday with a two-digit year, the form with a space-padded day and the year last, and a
// dashed date with a four-digit year. A missing time, day 32 or hour 25 must make the parse return
// false.
TEST(InternetDate, ReadsTheThreeFormsOfHttp) {
  const char* forms[] = {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                         "Sun Nov  6 08:49:37 1994", "Sun, 06-Nov-1994 08:49:37 GMT"};
  for (const char* form : forms) {
    std::int64_t seconds = 0;
    ASSERT_TRUE(ParseInternetDate(form, seconds)) << form;
    EXPECT_EQ(seconds, 784111777) << form;
  }
  const char* invalid[] = {"", "tomorrow", "Sun, 06 Nov 1994", "Sun, 32 Nov 1994 08:49:37 GMT",
                           "Sun, 06 Nov 1994 25:00:00 GMT"};
  for (const char* text : invalid) {
    std::int64_t seconds = 0;
    EXPECT_FALSE(ParseInternetDate(text, seconds)) << text;
  }
}

}  // namespace
