#pragma once
// The error dialog and its companion windows, built from the program's
// dialog templates with the platform's own windows, so that they work
// whatever state the program's windows are in.
#include <string>

#include "crashreport/dialog/error_dialog_request.h"

namespace hv {

// Shows the report modally (no owner) and returns the user's choice. Falls
// back to a message box when the dialog cannot reach the screen, and shows
// the dialog again when a receiver cancels the terminate or restart chosen.
ErrorDialogChoice ShowErrorDialog(const ErrorDialogRequest& request);

// The reproduction-steps window: returns what the user typed, trimmed.
std::string AskReproductionSteps(const TCrashModuleOptions& options);

}  // namespace hv
