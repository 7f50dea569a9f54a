#pragma once
// The exception filter: classes (FilterClasses) whose exceptions count as
// handled, each with a message (FilterMessages, same index) shown instead of
// a report; an empty message makes the exception disappear silently.
#include <optional>
#include <string>

#include "crashreport/flow/reported_exception.h"
#include "crashreport/options/module_options.h"

namespace hv {

struct FilterHit {
  std::string Message;  // empty: handled without a window
};

// The first entry naming the exception's class or an ancestor, with
// FilterEnabled; none for an exception that escaped its thread.
std::optional<FilterHit> MatchExceptionFilter(const TCrashModuleOptions& options,
                                              const ReportedException& exception);

}  // namespace hv
