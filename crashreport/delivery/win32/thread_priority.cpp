/*
 * Raises the calling thread to the highest priority within its process.
 */
#include <windows.h>

#include "crashreport/delivery/send_thread.h"

namespace hv {

void RaiseThisThreadToHighestPriority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
}

}  // namespace hv
