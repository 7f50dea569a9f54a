#pragma once
// TSendThread: delivery in the background (SendInBackground). The thread
// owns everything it sends, takes the report lock for the whole delivery,
// then hands over to the crash-loop rule and the after-error action; it
// frees itself, and the report thread does not wait for it.
#include <functional>
#include <memory>

#include "crashreport/delivery/delivery_services.h"

namespace hv {

struct BackgroundDelivery {
  std::unique_ptr<TCrashModuleOptions> Options;  // a copy of the module's
  DeliveryReport Report;
  std::unique_ptr<DeliveryPlatform> Platform;
  std::unique_ptr<DeliveryEvents> Events;
  std::unique_ptr<DeliveryWarnings> Warnings;
  // Runs its argument while holding the report lock.
  std::function<void(const std::function<void()>&)> UnderReportLock;
  // The crash-loop rule and the after-error action, after the delivery.
  std::function<void(bool delivered)> After;
};

class TSendThread {
 public:
  // Starts the thread at the highest priority; false when no thread could
  // be started (the caller then delivers in place).
  [[nodiscard]] static bool Start(std::unique_ptr<BackgroundDelivery> job);
};

// The calling thread at the highest priority of its process.
void RaiseThisThreadToHighestPriority();

}  // namespace hv
