#pragma once
// TSendDialogThread: the delivery progress window (CL_SERVER) on a thread of
// its own, so that it keeps painting while delivery blocks on the network.
// Delivery waits until the window has taken the focus, sets its status line
// and percentage as it goes, and closes it with a private message.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "crashreport/delivery/delivery_services.h"

namespace hv {

// The private message that closes the window from another thread.
inline constexpr UINT kCloseSendProgress = WM_APP + 0x434C;

class TSendDialogThread final : public DeliveryProgress {
 public:
  explicit TSendDialogThread(const TCrashModuleOptions& options);
  TSendDialogThread(const TSendDialogThread&) = delete;
  TSendDialogThread& operator=(const TSendDialogThread&) = delete;
  // Closes the window and waits for the thread.
  ~TSendDialogThread() override;

  // Polls every 50 ms until the window has the focus; false when it did not
  // get there within the limit (no desktop to show it on).
  bool WaitUntilReady(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // "Message 1/2: Connecting with server..."
  void SetStatus(int recipient, int recipients, DeliveryStep step) override;
  // Bytes sent of the total, as 0 to 100.
  void SetPercent(int percent) override;
  void Close();
  HWND Window() const { return window_.load(); }

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Run();

  const TCrashModuleOptions& options_;
  std::atomic<HWND> window_{nullptr};
  std::atomic<bool> ready_{false};
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

// The window for one step of delivery, once it has taken the focus: what
// the program plugs in as delivery's progress window.
std::unique_ptr<DeliveryProgress> OpenSendProgressWindow(const TCrashModuleOptions& options);

}  // namespace hv
