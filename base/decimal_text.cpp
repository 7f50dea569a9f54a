#include "base/decimal_text.h"

namespace hv {

std::optional<std::int64_t> ParseDecimal(std::string_view text, std::int64_t minimum,
                                         std::int64_t maximum) {
  bool negative = false;
  if (!text.empty() && text[0] == '-' && minimum < 0) {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulated as a negative number: its range holds the most negative
  // value too, and the bound stops the loop before any overflow.
  const std::int64_t bound = negative ? minimum : -maximum;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    if (value < (bound + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (value < bound) return std::nullopt;
  if (!negative) value = -value;
  if (value < minimum || value > maximum) return std::nullopt;
  return value;
}

}  // namespace hv
