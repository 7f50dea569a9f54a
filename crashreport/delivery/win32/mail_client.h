#pragma once
// The user's mail client through Simple MAPI, and the "mailto:" handler
// registered under the classes root that stands in when it fails.
#include <string>

#include "crashreport/delivery/delivery_services.h"

namespace hv::win32 {

// A failure has one of the MAPI failure texts.
SendOutcome SendWithSimpleMapi(const MailClientMessage& message);

// Starts the handler with the link, waits for it to end; a failure has the
// system's error text.
SendOutcome OpenWithMailtoHandler(const std::string& url);

}  // namespace hv::win32
