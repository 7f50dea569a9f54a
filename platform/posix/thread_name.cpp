#include "platform/thread_name.h"

#include <pthread.h>

namespace hv {

void NameThisThread(const std::string& name) {
  // Linux keeps 15 bytes of a thread's name.
  static_cast<void>(pthread_setname_np(pthread_self(), name.substr(0, 15).c_str()));
}

}  // namespace hv
