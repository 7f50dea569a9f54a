/*
 * Tests the header list and the response fields built on it. It covers lookup of values by name
 * regardless of case, joining of folded continuation lines, folding of long outgoing lines,
 * parsing of the status code and Content-Length, and the body framing a response chooses from
 * Transfer-Encoding and Content-Length. ProcessHeaders is the step that turns RawHeaders into
 * IsChunked, ContentLength, ContentLengthInvalid and HasBothFramings.
 */
#include "transfer/http/net_header_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "transfer/http/net_http_headers.h"

namespace {

// Lines starting with a space or tab continue the previous header and are joined to it with one
// space. AllValues keeps each Set-Cookie separately, with surrounding blanks dropped, so "b=2 "
// becomes "b=2". A line without a colon does not disturb the others, and an absent name gives "".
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

// A short value stays on one line. The 1202-byte value is broken after the comma with CR LF and a
// leading space, while 2000 bytes with no blank or comma stay unbroken.
TEST(HeaderList, LongLinesAreFoldedAtBlanksAndCommas) {
  EXPECT_EQ(TNetHeaderList::FormatLine("Host", "h"), "Host: h\r\n");
  const std::string items = std::string(600, 'a') + ", " + std::string(600, 'b');
  EXPECT_EQ(TNetHeaderList::FormatLine("Cookie", items),
            "Cookie: " + std::string(600, 'a') + ",\r\n " + std::string(600, 'b') + "\r\n");
  const std::string unbreakable(2000, 'c');
  EXPECT_EQ(TNetHeaderList::FormatLine("X", unbreakable), "X: " + unbreakable + "\r\n");
}

// Any status line without three digits after the version gives -1. Content-Length allows
// surrounding blanks; 2147483648 is one past the largest signed 32-bit value, so it gives -1 like
// a sign, trailing letters or an empty value.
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

// The results ProcessHeaders must produce for the lines of a case; -1 means no usable length.
struct FramingCase {
  const char* reason;
  std::vector<const char*> lines;
  bool chunked;
  std::int64_t content_length;
  bool content_length_invalid;
  bool both;
};

// Repeated or listed lengths count only when all agree; otherwise the length is invalid and -1.
// chunked counts only as the last coding, across lines too, without case and ignoring parameters,
// and never as part of a longer word. With both framings present, the length is still parsed and
// judged.
const FramingCase kFramings[] = {
    {"nothing", {}, false, -1, false, false},
    {"a length", {"Content-Length: 5"}, false, 5, false, false},
    {"the same length twice",
     {"Content-Length: 5", "content-length: 5, 5"},
     false,
     5,
     false,
     false},
    {"lengths that disagree", {"Content-Length: 5", "Content-Length: 6"}, false, -1, true, false},
    {"a list that disagrees", {"Content-Length: 5, 6"}, false, -1, true, false},
    {"an empty length", {"Content-Length:"}, false, -1, true, false},
    {"a negative length", {"Content-Length: -1"}, false, -1, true, false},
    {"chunked", {"Transfer-Encoding: chunked"}, true, -1, false, false},
    {"chunked in capitals, with a parameter",
     {"Transfer-Encoding: CHUNKED ; x=1"},
     true,
     -1,
     false,
     false},
    {"chunked last of a list", {"Transfer-Encoding: gzip, chunked"}, true, -1, false, false},
    {"chunked last of two lines",
     {"Transfer-Encoding: gzip", "Transfer-Encoding: Chunked"},
     true,
     -1,
     false,
     false},
    {"chunked before another coding",
     {"Transfer-Encoding: chunked, gzip"},
     false,
     -1,
     false,
     false},
    {"a word containing chunked", {"Transfer-Encoding: notchunked"}, false, -1, false, false},
    {"chunked and a length",
     {"Transfer-Encoding: chunked", "Content-Length: 3"},
     true,
     3,
     false,
     true},
    {"chunked and a broken length",
     {"Transfer-Encoding: chunked", "Content-Length: x"},
     true,
     -1,
     true,
     true},
};

// Each case gets a fresh response with a fixed status line, so only the header lines differ
// between cases.
TEST(ResponseFields, FramingOfTheBody) {
  for (const auto& c : kFramings) {
    TNetHTTPResponse response;
    response.ResponseText = "HTTP/1.1 200 OK";
    for (const char* line : c.lines) response.RawHeaders.Add(line);
    response.ProcessHeaders();
    EXPECT_EQ(response.IsChunked(), c.chunked) << c.reason;
    EXPECT_EQ(response.ContentLength, c.content_length) << c.reason;
    EXPECT_EQ(response.ContentLengthInvalid, c.content_length_invalid) << c.reason;
    EXPECT_EQ(response.HasBothFramings(), c.both) << c.reason;
  }
}

}  // namespace
