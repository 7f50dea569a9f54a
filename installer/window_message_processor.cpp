#include "installer/window_message_processor.h"

#include <windows.h>

#include "ui/application.h"

namespace hv {

void ApplicationMessageProcessor::ProcessPendingMessages() {
  Application.ProcessMessages();
}

// The pump calls this between short network waits: it must never wait for a
// message itself.
void ApplicationMessageProcessor::HandleOneMessage() {
  MSG message;
  if (::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) Application.HandleMessage();
}

}  // namespace hv
