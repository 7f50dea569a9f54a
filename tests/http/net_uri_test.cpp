/*
 * Table-driven checks that constructing a TNetURI from a string splits it into protocol,
 * credentials, host, port, path, document, parameters and bookmark. Each row of kUriCases pairs
 * one URL with every part expected from it, and the single parameterized test compares all nine
 * fields, tagging each failure with the row's reason so the failing row is known.
 */
#include "transfer/http/net_uri.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One expected split; a field holding an empty string means that part is expected to come out
// empty.
struct UriCase {
  const char* reason;
  const char* uri;
  const char* protocol;
  const char* username;
  const char* password;
  const char* host;
  const char* port;
  const char* path;
  const char* document;
  const char* params;
  const char* bookmark;
};

// Rows worth noting: the port stays text ("8080"); a slash inside the query does not move the path
// split ("/p/"); and a bookmark is cut off only when the URL has a host, since "f.bin#b" keeps
// "#b" in its document.
const UriCase kUriCases[] = {
    {"the installer's download", "http://serveur.example/ravel/install/GDS32.DLL", "http", "", "",
     "serveur.example", "", "/ravel/install/", "GDS32.DLL", "", ""},
    {"explicit port", "http://h:8080/a/b.zip", "http", "", "", "h", "8080", "/a/", "b.zip", "", ""},
    {"no path at all", "http://h", "http", "", "", "h", "", "/", "", "", ""},
    {"user and password", "http://jean:secret@h/x", "http", "jean", "secret", "h", "", "/", "x", "",
     ""},
    {"password dropped without user name", "http://:secret@h/x", "http", "", "", "h", "", "/", "x",
     "", ""},
    {"backslashes become slashes", "http://h\\dir\\f.bin", "http", "", "", "h", "", "/dir/",
     "f.bin", "", ""},
    {"query starts the parameters", "http://h/p/d.php?a=1/2", "http", "", "", "h", "", "/p/",
     "d.php", "?a=1/2", ""},
    {"an equals sign starts them without a query", "http://h/p/d=1", "http", "", "", "h", "", "/p/",
     "d", "=1", ""},
    {"bookmark cut off the document", "http://h/p/d.html#part", "http", "", "", "h", "", "/p/",
     "d.html", "", "part"},
    {"bookmark cut off the parameters", "http://h/p/d?x=1#part", "http", "", "", "h", "", "/p/",
     "d", "?x=1", "part"},
    {"relative URL: no slash in front, no host", "dir/f.bin", "", "", "", "", "", "dir/", "f.bin",
     "", ""},
    {"relative document only", "f.bin#b", "", "", "", "", "", "", "f.bin#b", "", ""},
};

// Test names show the URL, not the bytes of the case.
void PrintTo(const UriCase& c, std::ostream* out) {
  *out << c.uri;
}

class UriTest : public testing::TestWithParam<UriCase> {};

TEST_P(UriTest, SplitsIntoItsParts) {
  const UriCase& c = GetParam();
  // Parsed once, then every field is checked, so a row reports all its wrong parts at once rather
  // than only the first.
  const TNetURI uri(c.uri);
  EXPECT_EQ(uri.Protocol, c.protocol) << c.reason;
  EXPECT_EQ(uri.Username, c.username) << c.reason;
  EXPECT_EQ(uri.Password, c.password) << c.reason;
  EXPECT_EQ(uri.Host, c.host) << c.reason;
  EXPECT_EQ(uri.Port, c.port) << c.reason;
  EXPECT_EQ(uri.Path, c.path) << c.reason;
  EXPECT_EQ(uri.Document, c.document) << c.reason;
  EXPECT_EQ(uri.Params, c.params) << c.reason;
  EXPECT_EQ(uri.Bookmark, c.bookmark) << c.reason;
}

// ValuesIn expands the array into one test per row, in table order.
INSTANTIATE_TEST_SUITE_P(Table, UriTest, testing::ValuesIn(kUriCases));

}  // namespace
