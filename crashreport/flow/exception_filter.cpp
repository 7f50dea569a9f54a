/*
 * Walks FilterClasses in order and returns the first entry whose class the exception is or
 * inherits from, with the message at the same index. Empty class names are skipped.
 */
#include "crashreport/flow/exception_filter.h"

namespace hv {

std::optional<FilterHit> MatchExceptionFilter(const TCrashModuleOptions& options,
                                              const ReportedException& exception) {
  if (exception.ThreadTopLevel || !options.FilterEnabled()) return std::nullopt;
  const auto& classes = options.FilterClasses();
  const auto& messages = options.FilterMessages();
  for (std::size_t i = 0; i < classes.size(); ++i) {
    if (classes[i].empty() || !ReportedExceptionInheritsFrom(exception, classes[i])) continue;
    // A class with no message at its index (FilterMessages shorter) gives an empty message, so the
    // exception is handled without a window.
    return FilterHit{i < messages.size() ? messages[i] : std::string()};
  }
  return std::nullopt;
}

}  // namespace hv
