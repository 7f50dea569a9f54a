#pragma once
// Whole zlib streams (RFC 1950) of the build-time data: its blocks, and the
// name pool of its symbol table.
#include <cstddef>
#include <string>
#include <string_view>

namespace hv {

std::string CompressWhole(std::string_view data);

// The bytes of a zlib stream that ends exactly at the end of `data` and
// gives at most `limit` bytes; ECrashBuildTimeData with `what` told when it
// does not.
std::string InflateWhole(std::string_view data, std::size_t limit, const char* what);

}  // namespace hv
