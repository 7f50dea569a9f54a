#pragma once
// The plain text of one error report: the General section, the call stacks,
// the modules and the CPU state. The log reader finds items again by their
// numbers, so numbers and line shapes never change with the options.
#include <string>

#include "crashreport/report/report_input.h"

namespace hv {

inline constexpr const char* kReportBanner = "CrashLog 5.1.3";

struct ReportText {
  std::string General;  // banner, General, Other and Request sections
  std::string Cpu;      // the CPU section, also at the end of Whole
  std::string Whole;    // the complete report
};

ReportText BuildReportText(const ReportInput& input);

std::string GeneralSectionText(const ReportInput& input);
std::string CallStackSectionText(const ReportInput& input);
std::string ModulesSectionText(const ReportInput& input);
std::string CpuSectionText(const ReportInput& input);

// What a console program writes to its standard output.
std::string ConsoleReportText(const TCrashModuleOptions& options, const std::string& report);

}  // namespace hv
