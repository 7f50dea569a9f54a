/*
 * Keeps the process-wide pump and window processor in atomics; Run hands control to the processor
 * only for an active pump on the main thread.
 */
#include "transfer/http/net_message_pump.h"

#include <atomic>

#include "platform/main_thread.h"

namespace {

std::atomic<TNetMessagePump*> g_pump{nullptr};
std::atomic<hv::WindowMessageProcessor*> g_processor{nullptr};

}  // namespace

void hv::SetWindowMessageProcessor(WindowMessageProcessor* processor) noexcept {
  g_processor.store(processor);
}

TNetMessagePump::TNetMessagePump() {
  g_pump.store(this);
}

TNetMessagePump::~TNetMessagePump() {
  TNetMessagePump* self = this;
  // Clears the global only if it still points here, so destroying an older pump leaves the newer
  // one in use.
  g_pump.compare_exchange_strong(self, nullptr);
}

TNetMessagePump* TNetMessagePump::InUse() noexcept {
  TNetMessagePump* pump = g_pump.load();
  if (pump == nullptr || !pump->Active || !hv::IsMainThread()) return nullptr;
  return pump;
}

void TNetMessagePump::Run(bool idle, bool override_idle) {
  TNetMessagePump* pump = InUse();
  if (pump == nullptr) return;
  if (!idle && pump->OnlyWhenIdle && !override_idle) return;
  hv::WindowMessageProcessor* processor = g_processor.load();
  if (processor == nullptr) return;
  // With priority every waiting message is drained; otherwise one message per call.
  if (pump->ApplicationHasPriority) {
    processor->ProcessPendingMessages();
  } else {
    processor->HandleOneMessage();
  }
}
