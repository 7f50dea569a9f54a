#pragma once
// Addresses, registers and memory as the crash reporter writes them.
#include <cstdint>
#include <string>

namespace hv {

// Upper-case hex, zero-padded to at least digits.
std::string HexText(std::uint64_t value, int digits);

}  // namespace hv
