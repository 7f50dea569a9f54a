// A library without build-time data whose only export is data: addresses in
// its code can be named by the module alone.
#include <windows.h>

namespace {

volatile int sink = 0;

__attribute__((noipa)) void CallThrough(void (*callback)(int), int depth) {
  callback(depth + 1);
  sink = depth;
}

}  // namespace

extern "C" __declspec(dllexport) void (*const NoDataEntry)(void (*)(int), int) = CallThrough;
