#pragma once
#include <fstream>
#include <sstream>
#include <string>

namespace hv::testing {

inline std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

inline void WriteFileText(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The bytes of a file of fixtures/crashreport.
inline std::string FixtureText(const std::string& name) {
  return FileText(std::string(HV_CRASH_FIXTURES) + "/" + name);
}

}  // namespace hv::testing
