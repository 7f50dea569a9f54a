/*
 * Builds the plain report text from its section builders, and prefixes the console introduction
 * for console output.
 */
#include "crashreport/report/report_text.h"

namespace hv {

std::string ConsoleReportText(const TCrashModuleOptions& options, const std::string& report) {
  return options.Text(CrashText::kIntroduction) + "\r\n\r\n" + report;
}

ReportText BuildReportText(const ReportInput& input) {
  ReportText report;
  report.General = GeneralSectionText(input);
  report.Cpu = CpuSectionText(input);
  // Whole repeats General and Cpu; the call stack and modules sections appear only here, after an
  // empty line.
  report.Whole = report.General + "\r\n" + CallStackSectionText(input) + ModulesSectionText(input) +
                 report.Cpu;
  return report;
}

}  // namespace hv
