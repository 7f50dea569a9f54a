#pragma once
// The system's ways of sending a report: on Windows Simple MAPI of the
// default mail client, the registered mailto handler, WinINet for uploads,
// the configured DNS servers, the clipboard and message boxes.
#include <functional>
#include <memory>

#include "crashreport/delivery/delivery_services.h"

namespace hv {

// Opens the error dialog's progress window for one delivery step (SMTP or
// upload); null when none shows. The report flow connects the dialog's.
using ProgressWindowOpener =
    std::function<std::unique_ptr<DeliveryProgress>(const TCrashModuleOptions&)>;

std::unique_ptr<DeliveryPlatform> MakeSystemDeliveryPlatform(
    ProgressWindowOpener open_progress = {});

}  // namespace hv
