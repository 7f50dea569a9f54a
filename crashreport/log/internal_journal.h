#pragma once
// The module's own warnings and errors (a part of a report that failed, a
// routine that could not be patched), kept in a text file beside its log,
// "install.clf" giving "install.log", so that support sees them without a
// debugger. One line each: the local date and time, a blank, the text, CR
// LF. The file stays under kMaxJournalBytes: once a line would take it past,
// the older half of its lines is dropped, the shorter file replacing the
// longer only once it is written whole.
#include <cstddef>
#include <string>

#include "base/date_time.h"

namespace hv {

inline constexpr std::size_t kMaxJournalBytes = 64 * 1024;

// The journal beside a log file: its extension replaced by ".log".
std::string JournalFileName(const std::string& log_file_name);

// Adds a line; a journal that cannot be written loses the line, nothing
// else (the module's own failures never escape).
void AppendToJournal(const std::string& file_name, const DateTime& when,
                     const std::string& text) noexcept;

}  // namespace hv
