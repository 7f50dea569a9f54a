#pragma once
// The DNS messages of the mail exchanger lookup: the MX query, and the
// exchanger read from an answer. Answers come from the network and may be
// hostile: every length is checked against the datagram, compressed names
// are followed a bounded number of times, and a name never grows past the
// 255 bytes DNS allows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hv {

inline constexpr std::uint16_t kMxQueryId = 0x4141;
// The largest answer read: a UDP answer without extensions has at most 512
// bytes; a larger datagram is read this far.
inline constexpr std::size_t kMaxDnsAnswer = 4096;
inline constexpr std::size_t kMaxDnsName = 255;
// Compression pointers followed while reading one name.
inline constexpr int kMaxDnsPointers = 32;

// Identifier 0x4141, recursion desired, one question for the domain's MX
// record of class IN. Nothing when the domain cannot be written as DNS
// labels (an empty label, a label over 63 bytes, a name over 255 bytes).
std::optional<std::string> BuildMxQuery(std::string_view domain);

// The exchange name of the first MX record of the answer section that names
// one, dotted ("mx.example.org"); nothing when the answer holds none or is
// not an answer to our query.
std::optional<std::string> ParseMxAnswer(std::string_view answer);

}  // namespace hv
