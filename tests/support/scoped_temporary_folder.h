#pragma once
// The process's temporary folder moved into a folder of the test's own, so
// that the fixed names of temporary files are that test's alone; put back
// when the object goes.
#include <string>

namespace hv::testing {

class ScopedTemporaryFolder {
 public:
  explicit ScopedTemporaryFolder(const std::string& folder);
  ~ScopedTemporaryFolder();
  ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
  ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;
};

}  // namespace hv::testing
