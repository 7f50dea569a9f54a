#pragma once
// Whole numbers read from outside (header fields, dates, command lines): the
// whole text is the number, nothing around it, and it must lie in the range
// its reader can hold.
#include <cstdint>
#include <optional>
#include <string_view>

namespace hv {

// Decimal digits, after one "-" when the range allows negatives (never a
// "+"); nothing when the text is anything else or the value lies outside
// [minimum, maximum].
std::optional<std::int64_t> ParseDecimal(std::string_view text, std::int64_t minimum,
                                         std::int64_t maximum);

}  // namespace hv
