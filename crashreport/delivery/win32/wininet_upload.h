#pragma once
// Uploads through WinINet, loaded at run time: HTTP and HTTPS as one
// multipart POST, FTP as one stored file per attachment.
#include <string>

#include "crashreport/delivery/delivery_services.h"

namespace hv::win32 {

// A failure has the "%s error code: %d%s" text.
SendOutcome UploadWithWinInet(const UploadJob& job, DeliveryProgress* progress);

}  // namespace hv::win32
