#include "crashreport/delivery/send_thread.h"

namespace hv {

// Ordinary users may not raise a thread's priority on POSIX systems: the
// thread keeps the one it started with.
void RaiseThisThreadToHighestPriority() {}

}  // namespace hv
