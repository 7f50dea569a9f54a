#pragma once
// The DNS messages of the mail exchanger lookup: the MX query, and the
// exchangers read from an answer. Answers come from the network and may be
// hostile: every length is checked against the datagram, compressed names
// are followed a bounded number of times, and a name never grows past the
// 255 bytes DNS allows. A forged answer must also guess the query's random
// identifier and repeat its question.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

// The largest answer read: a UDP answer without extensions has at most 512
// bytes; a larger datagram is read this far.
inline constexpr std::size_t kMaxDnsAnswer = 4096;
inline constexpr std::size_t kMaxDnsName = 255;
// Compression pointers followed while reading one name.
inline constexpr int kMaxDnsPointers = 32;

// Identifier `id`, recursion desired, one question for the domain's MX
// record of class IN. Nothing when the domain cannot be written as DNS
// labels (an empty label, a label over 63 bytes, a name over 255 bytes).
std::optional<std::string> BuildMxQuery(std::string_view domain, std::uint16_t id);

// Whether a datagram is the response to `query`: its identifier and its
// one question (the name in any case, type MX, class IN). Anything else is
// stale or forged, and says nothing of the domain.
bool AnswersQuery(std::string_view answer, std::string_view query);

// The exchange names ("mx.example.org") of the answer section's MX records,
// lowest preference first (equal ones in the answer's order); none when
// the answer holds none, is an error or no answer to `query`.
std::vector<std::string> ParseMxAnswer(std::string_view answer, std::string_view query);

}  // namespace hv
