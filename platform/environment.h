#pragma once
// The process environment.
#include <optional>
#include <string>

namespace hv {

// The value of an environment variable; nothing when it is not set.
std::optional<std::string> EnvironmentText(const std::string& name);

}  // namespace hv
