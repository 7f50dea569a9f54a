#pragma once
// Lets the network message pump keep the wizard alive: waiting window
// messages are handled by the application, as its own loop would.
#include "transfer/http/net_message_pump.h"

namespace hv {

class ApplicationMessageProcessor final : public WindowMessageProcessor {
 public:
  ApplicationMessageProcessor() { SetWindowMessageProcessor(this); }
  ApplicationMessageProcessor(const ApplicationMessageProcessor&) = delete;
  ApplicationMessageProcessor& operator=(const ApplicationMessageProcessor&) = delete;
  ~ApplicationMessageProcessor() override { SetWindowMessageProcessor(nullptr); }

  void ProcessPendingMessages() override;
  void HandleOneMessage() override;
};

}  // namespace hv
