#include "tests/support/scoped_temporary_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace hv::testing {

ScopedTemporaryFolder::ScopedTemporaryFolder(const std::string& folder) {
#ifdef _WIN32
  SetEnvironmentVariableA("TMP", folder.c_str());
#else
  setenv("TMPDIR", folder.c_str(), 1);
#endif
}

ScopedTemporaryFolder::~ScopedTemporaryFolder() {
#ifdef _WIN32
  SetEnvironmentVariableA("TMP", nullptr);
#else
  unsetenv("TMPDIR");
#endif
}

}  // namespace hv::testing
