#pragma once
// The proxy port as the user typed it, read the way the run reads it.
#include <string_view>

namespace hv {

// The leading number of the trimmed text (StrToFloatLenient) rounded to the
// nearest integer, halves to the even neighbour; 0 for text without a number
// and for a value beyond the range of int.
int ProxyPortFromText(std::string_view text);

}  // namespace hv
