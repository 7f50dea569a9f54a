#pragma once
// The MD5 message digest (RFC 1321). Used only to turn a password into a
// 128-bit key; it is no protection against collisions.
#include <array>
#include <cstdint>
#include <string_view>

namespace hv {

using Md5Digest = std::array<std::uint8_t, 16>;

Md5Digest Md5(std::string_view data);

}  // namespace hv
