#include "platform/main_thread.h"

#include <thread>

namespace hv {
namespace {

// Static initialisation runs on the thread that starts the program, before
// main() and before any other thread exists.
const std::thread::id g_main_thread = std::this_thread::get_id();

}  // namespace

bool IsMainThread() noexcept {
  return std::this_thread::get_id() == g_main_thread;
}

}  // namespace hv
