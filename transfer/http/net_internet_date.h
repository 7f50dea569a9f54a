#pragma once
// Dates as HTTP writes them: "Sun, 06 Nov 1994 08:49:37 GMT" (RFC 1123),
// "Sunday, 06-Nov-94 08:49:37 GMT" (RFC 850) and "Sun Nov  6 08:49:37 1994"
// (asctime), all in GMT.
#include <cstdint>
#include <string_view>

// Seconds since 1970-01-01 00:00:00 UTC; false when the text is no such date.
bool ParseInternetDate(std::string_view text, std::int64_t& seconds);
