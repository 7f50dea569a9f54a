#pragma once
// Registry values a test sets for its duration: the former value (or its
// absence) is put back afterwards.
#include <windows.h>

#include <optional>
#include <string>
#include <variant>

namespace hv::testing {

class ScopedRegistryValue {
 public:
  using Data = std::variant<std::monostate, std::string, DWORD>;  // monostate: absent

  ScopedRegistryValue(HKEY root, std::string key, std::string value, Data data);
  ScopedRegistryValue(const ScopedRegistryValue&) = delete;
  ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;
  ~ScopedRegistryValue();

 private:
  static void Put(HKEY root, const std::string& key, const std::string& value, const Data& data);

  HKEY root_;
  std::string key_, value_;
  std::optional<std::pair<DWORD, std::string>> former_;  // type and raw bytes
};

}  // namespace hv::testing
