#pragma once
// TFreezeThread, the hang watch: once the program has a main window, it
// sends the window the null message every 50 ms, waiting at most 50 ms for
// the answer. When the unanswered time reaches HangTimeoutSecs, the main
// thread is stopped, its registers read, and an EFrozenApplication with
// HangMessage is reported from there, as if the main thread had raised it;
// then counting starts again.
#include <windows.h>

#include "crashreport/module/win32/module_plugs.h"
#include "platform/windows/scoped_handle.h"

namespace hv {

class TFreezeThread final : public HangWatch {
 public:
  // Starts watching; failures to start are the module's own (hv::Exception).
  explicit TFreezeThread(TCrashLog& log);
  // Asks the thread to stop and waits for it.
  ~TFreezeThread() override;
  TFreezeThread(const TFreezeThread&) = delete;
  TFreezeThread& operator=(const TFreezeThread&) = delete;

 private:
  static DWORD WINAPI Main(LPVOID watch);
  void Run();
  // Waits this long unless told to stop; false when told to stop.
  bool Rest(DWORD milliseconds);
  void ReportHang();

  TCrashLog& log_;
  win32::ScopedKernelHandle stop_;
  win32::ScopedKernelHandle thread_;
};

}  // namespace hv
