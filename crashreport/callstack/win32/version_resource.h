#pragma once
// What a file's version resource says: the first translation's
// "FileDescription" and the fixed version ("1.2.3.4", empty for 0.0.0.0).
#include <string>

namespace hv {

struct VersionFacts {
  std::string Description;
  std::string Version;
};

VersionFacts ReadVersionResource(const std::string& file_name);

}  // namespace hv
