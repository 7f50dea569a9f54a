#pragma once
// A report's inputs with fixed facts: two adapters, three thread groups, two
// modules and a register context, so every section has something to lay out.
#include <memory>

#include "crashreport/machine/cpu_architecture.h"
#include "crashreport/report/report_input.h"

namespace hv::testing {

struct ReportFixture {
  explicit ReportFixture(CpuArchitecture architecture = CpuArchitecture::kX86);

  TCrashModuleOptionsEx options{"C:\\Program Files\\Helvin\\setup.exe", false};
  TCrashModulesList modules;
  TCrashStackList stack;
  TCrashThreadSummaries threads;
  ReportInput input;
};

}  // namespace hv::testing
