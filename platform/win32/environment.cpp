/*
 * Reads an environment variable in two calls, first asking the size it needs including the NUL; an
 * unset or empty value, or one that grew between the calls, gives no result.
 */
#include "platform/environment.h"

#include <windows.h>

#include <vector>

namespace hv {

std::optional<std::string> EnvironmentText(const std::string& name) {
  const DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::vector<char> value(size);
  const DWORD length = GetEnvironmentVariableA(name.c_str(), value.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  return std::string(value.data(), length);
}

}  // namespace hv
