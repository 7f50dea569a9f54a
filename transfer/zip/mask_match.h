#pragma once
// Selecting members by a mask such as "*.*" or "bin\*.exe;*.dll".
#include <string>

namespace hv {

// Whether any ";"-separated piece of mask matches the member name. Pieces
// are trimmed; an empty mask selects nothing. Matching ignores ASCII case and
// treats "/" as "\"; "*" and "*.*" alone match every non-empty name part.
bool MatchesMask(const std::string& name, const std::string& mask);

}  // namespace hv
