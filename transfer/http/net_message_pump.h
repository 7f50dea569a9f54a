#pragma once
// The message pump: lets the one window thread keep its window alive while it
// waits on the network. The window layer plugs in its processing of waiting
// window messages at start-up; without it, and on any other thread than the
// main one, the waits are plain waits.
#include "transfer/http/net_component.h"

namespace hv {

class WindowMessageProcessor {
 public:
  virtual ~WindowMessageProcessor() = default;
  // Processes every window message that is waiting.
  virtual void ProcessPendingMessages() = 0;
  // Handles exactly one message when one is waiting.
  virtual void HandleOneMessage() = 0;
};

// The window layer's processing (nullptr: none); not owned.
void SetWindowMessageProcessor(WindowMessageProcessor* processor) noexcept;

}  // namespace hv

// One pump serves the whole process: the instance created last is the one in
// use, and destroying it leaves the process without a pump.
class TNetMessagePump : public TNetBaseComponent {
 public:
  TNetMessagePump();
  ~TNetMessagePump() override;

  bool Active = true;
  bool ApplicationHasPriority = true;
  int IdleTimeOut = 250;  // ms
  bool OnlyWhenIdle = true;

  // The pump when it exists, is active and the caller is the main thread.
  static TNetMessagePump* InUse() noexcept;
  // Lets the window process its messages, when a pump is in use and idle,
  // its OnlyWhenIdle off or override on.
  static void Run(bool idle, bool override_idle = false);
};
