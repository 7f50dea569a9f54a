#pragma once
// Reading the leading number of a text that the user typed (the proxy port),
// without ever failing.
#include <string_view>

namespace hv {

// The number at the start of text, read as a decimal with "." whatever the
// regional settings; 0 when there is none. Leading blanks are skipped; the
// first character that cannot belong to the number ends it.
double StrToFloatLenient(std::string_view text);

// The whole text as a decimal number: leading blanks, an optional sign,
// digits, an optional "." with digits, an optional exponent with at least one
// digit, then the end. Returns the value, or the 1-based position of the first
// character that cannot be used (one past the end when the text stops early).
struct StrictNumber {
  bool ok = false;
  double value = 0;
  std::size_t error_position = 0;
};
StrictNumber StrToFloatStrict(std::string_view text);

}  // namespace hv
