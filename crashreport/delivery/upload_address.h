#pragma once
// The upload a build names by its address alone (the installer's build
// setting): the scheme chooses the way and a port in the address becomes
// the upload's port, since the module itself ignores both in UploadUrl.
#include <string_view>

#include "base/exception.h"
#include "crashreport/options/option_values.h"

HV_DECLARE_EXCEPTION(EUploadAddress, hv::Exception);

namespace hv {

// Sets UploadUrl, WebMode (http:// HTTP, https:// HTTPS, ftp:// FTP) and
// UploadPort (the address's port, else 0: the scheme's default); the other
// fields, what is attached among them, stay as they are. An empty address
// changes nothing. EUploadAddress for another scheme, no host, a port out
// of range, or credentials: the password is a secret of the build's and
// never part of an address that build logs show.
void ApplyUploadAddress(CrashOptionValues& values, std::string_view address);

}  // namespace hv
