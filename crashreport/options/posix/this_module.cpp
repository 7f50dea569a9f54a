#include "crashreport/options/this_module.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace hv {

// The crash reporter is linked into programs, never into shared objects, on
// this side: the running module is the executable.
bool IsThisModule(const std::string& module_file_name) {
  struct FreeDeleter {
    void operator()(char* p) const noexcept { std::free(p); }
  };
  std::unique_ptr<char, FreeDeleter> self(realpath("/proc/self/exe", nullptr));
  std::unique_ptr<char, FreeDeleter> named(realpath(module_file_name.c_str(), nullptr));
  return self && named && std::string(self.get()) == named.get();
}

}  // namespace hv
