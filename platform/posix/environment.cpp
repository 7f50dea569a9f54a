/*
 * Reads an environment variable, telling an unset one apart from one set to empty text.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace hv {

std::optional<std::string> EnvironmentText(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace hv
