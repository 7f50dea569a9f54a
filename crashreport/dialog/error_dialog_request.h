#pragma once
// What the report procedure hands to the error dialog, and what the user
// chose there. The dialog shows the report as it was built; it never builds
// or changes one.
#include <functional>
#include <string>

#include "crashreport/callstack/debug_info.h"
#include "crashreport/callstack/modules_list.h"
#include "crashreport/options/module_options.h"
#include "crashreport/report/report_text.h"

namespace hv {

struct ErrorDialogRequest {
  const TCrashModuleOptions* Options = nullptr;  // the current options
  std::string DialogMessage;                     // the exception message as the report shows it
  ReportText Text;                               // General and CPU pages
  std::string OtherText;  // the custom data; the Other page shows only with it
  const TCrashStackList* CallStack = nullptr;
  const TCrashThreadSummaries* Threads = nullptr;
  const TCrashModulesList* Modules = nullptr;
  int ErrorCount = 0;      // reports made in this run, this one included
  bool Duplicate = false;  // the log already holds this error: nothing to send
  // ActionEvent 8, raised before a terminate or restart the user chose;
  // false when a receiver cancelled it, and the dialog then shows again.
  std::function<bool()> ConfirmAfterErrorAction;
  // An internal warning of the dialog (ceShowError).
  std::function<void(const std::string& message)> ShowWarning;
};

struct ErrorDialogChoice {
  bool Send = false;                 // the send box was ticked
  bool AttachScreenshot = false;     // the screenshot box was ticked
  bool CopyToClipboard = false;      // the copy box was ticked
  bool AfterErrorRequested = false;  // terminate/restart was chosen and confirmed
  bool Painted = false;              // the dialog reached the screen
};

}  // namespace hv
