#pragma once
// The installer's process-wide formats, set when the wizard is created: its
// dates read "2026.12.13 09:05:07" and its numbers have a decimal point on
// every workstation, whatever the regional settings say.
#include "base/date_time.h"

namespace hv {

// What a French workstation's regional settings give: "dd/mm/yyyy",
// "hh:nn:ss", a decimal comma, French month and day names.
FormatSettings FrenchRegionalFormats();

// Sets the installer's formats over the regional ones: short date
// "yyyy.mm.dd", long date "dddd dd mmmm yyyy", both times "hh:mm:ss",
// separators "." and ":", decimal separator ".". The names stay French.
void SetInstallerFormats(FormatSettings& formats = ProcessFormats());

}  // namespace hv
