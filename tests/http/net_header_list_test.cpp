#include "transfer/http/net_header_list.h"

#include <gtest/gtest.h>

#include "transfer/http/net_http_headers.h"

namespace {

TEST(HeaderList, ValuesMatchNamesWithoutCaseAndJoinContinuationLines) {
  TNetHeaderList headers;
  for (const char* line : {"Content-Type: text/plain", "X-Folded: first", " second", "\tthird",
                           "set-cookie: a=1", "Set-Cookie:b=2 ", "NoColon"}) {
    headers.Add(line);
  }
  EXPECT_EQ(headers.Values("content-type"), "text/plain");
  EXPECT_EQ(headers.Values("X-FOLDED"), "first second third");
  EXPECT_EQ(headers.AllValues("Set-cookie"), (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_EQ(headers.Values("Absent"), "");
}

TEST(HeaderList, LongLinesAreFoldedAtBlanksAndCommas) {
  EXPECT_EQ(TNetHeaderList::FormatLine("Host", "h"), "Host: h\r\n");
  const std::string items = std::string(600, 'a') + ", " + std::string(600, 'b');
  EXPECT_EQ(TNetHeaderList::FormatLine("Cookie", items),
            "Cookie: " + std::string(600, 'a') + ",\r\n " + std::string(600, 'b') + "\r\n");
  const std::string unbreakable(2000, 'c');
  EXPECT_EQ(TNetHeaderList::FormatLine("X", unbreakable), "X: " + unbreakable + "\r\n");
}

TEST(ResponseFields, StatusCodeAndContentLength) {
  EXPECT_EQ(StatusCodeOf("HTTP/1.1 404 Not Found"), 404);
  EXPECT_EQ(StatusCodeOf("HTTP/1.1 200"), 200);
  EXPECT_EQ(StatusCodeOf("HTTP/1.1"), -1);
  EXPECT_EQ(StatusCodeOf(""), -1);
  EXPECT_EQ(StatusCodeOf("HTTP/1.1 2x0 OK"), -1);
  EXPECT_EQ(ContentLengthOf(" 2147483647 "), 2147483647);
  EXPECT_EQ(ContentLengthOf("2147483648"), -1) << "beyond a signed 32-bit number";
  EXPECT_EQ(ContentLengthOf("-5"), -1);
  EXPECT_EQ(ContentLengthOf("12abc"), -1);
  EXPECT_EQ(ContentLengthOf(""), -1);
}

}  // namespace
