#pragma once
// The error dialog as the report procedure's output: a program that links
// the dialog plugs this in place of the plain message box.
#include <string>

#include "crashreport/flow/report_plugs.h"

namespace hv {

class ErrorDialogOutput : public ReportDialog {
 public:
  DialogOutcome Show(const ReportView& view) override;
  std::string AskReproduceSteps(const ReportView& view) override;
};

}  // namespace hv
