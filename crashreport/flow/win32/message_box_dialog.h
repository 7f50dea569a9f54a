#pragma once
// The report's output until the error dialog plugs in: a plain message box
// (DialogMessage, caption "Error.") in a windowed program, the report text
// on the standard output of a console program. Neither offers a choice.
#include "crashreport/flow/report_plugs.h"

namespace hv {

class ConsoleReportOutput : public ReportDialog {
 public:
  const char* OutputName() const override { return "Console"; }
  DialogOutcome Show(const ReportView& view) override;
  std::string AskReproduceSteps(const ReportView& view) override;
};

class MessageBoxDialog : public ReportDialog {
 public:
  DialogOutcome Show(const ReportView& view) override;
  std::string AskReproduceSteps(const ReportView& view) override;
};

}  // namespace hv
