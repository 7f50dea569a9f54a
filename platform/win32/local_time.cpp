/*
 * Reads the local wall-clock time, to the millisecond, into a DateTime.
 */
#include "platform/local_time.h"

#include <windows.h>

namespace hv {

DateTime LocalNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return DateTime{now.wYear,   now.wMonth,  now.wDay,         now.wHour,
                  now.wMinute, now.wSecond, now.wMilliseconds};
}

}  // namespace hv
