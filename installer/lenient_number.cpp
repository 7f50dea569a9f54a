#include "installer/lenient_number.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

namespace hv {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Decimal text with "." as separator, independent of the C locale.
double ParseDecimal(std::string_view digits) {
  std::string text(digits);
  if (const char* point = std::localeconv()->decimal_point; point != nullptr && point[0] != '.') {
    for (char& c : text) {
      if (c == '.') c = point[0];
    }
  }
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace

StrictNumber StrToFloatStrict(std::string_view text) {
  std::size_t i = 0;
  auto fail = [&i]() { return StrictNumber{false, 0, i + 1}; };
  while (i < text.size() && text[i] == ' ') ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // A number needs at least one digit: "", "   ", "+" and "." end too early.
  if (digits == 0) return fail();
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return fail();
  }
  if (i != text.size()) return fail();
  // A value out of the double's range is no number either; failing at the
  // end makes the lenient retry fail the same way.
  const double value = ParseDecimal(text.substr(start));
  if (!std::isfinite(value)) return fail();
  return {true, value, 0};
}

double StrToFloatLenient(std::string_view text) {
  StrictNumber number = StrToFloatStrict(text);
  if (!number.ok) number = StrToFloatStrict(text.substr(0, number.error_position - 1));
  return number.ok ? number.value : 0.0;
}

}  // namespace hv
