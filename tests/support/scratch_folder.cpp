#include "tests/support/scratch_folder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#define HV_PROCESS_ID _getpid
#else
#include <unistd.h>
#define HV_PROCESS_ID getpid
#endif

namespace fs = std::filesystem;

namespace hv::testing {

ScratchFolder::ScratchFolder(const std::string& label) {
  // Tests run in parallel processes, and mingw's std::random_device gives
  // every process the same numbers: the process id and a clock reading tell
  // folders apart, and create_directory refuses a name already taken.
  static std::atomic<unsigned> serial{0};
  const auto clock = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::string stem =
      label + "-" + std::to_string(HV_PROCESS_ID()) + "-" + std::to_string(clock % 1000000);
  // The name is put together as narrow text and converted to a path once,
  // the way the program's own narrow ("A") calls will see it: under mingw a
  // narrow part appended to a wide path converts otherwise, and a name with
  // "é" then names another folder.
  const std::string base = (fs::temp_directory_path() / "").string();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string candidate = base + stem + "-" + std::to_string(serial++);
    std::error_code error;
    if (fs::create_directory(fs::path(candidate), error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no scratch folder could be made for " + label);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string ScratchFolder::File(const std::string& name) const {
  return path_ + static_cast<char>(fs::path::preferred_separator) + name;
}

}  // namespace hv::testing
