#pragma once
// The user's mail client through Simple MAPI, and the "mailto:" handler
// registered under the classes root that stands in when it fails.
#include <string>

#include "crashreport/delivery/delivery_services.h"

namespace hv::win32 {

// False with one of the MAPI failure texts.
bool SendWithSimpleMapi(const MailClientMessage& message, std::string& failure);

// Starts the handler with the link, waits for it to end; false with the
// system's error text when it cannot start.
bool OpenWithMailtoHandler(const std::string& url, std::string& failure);

}  // namespace hv::win32
