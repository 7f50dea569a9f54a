#pragma once
// Where a module's log file lives: beside the program by default, in a
// configured folder or under a configured name, and in the user's profile
// when that place cannot be written.
#include <string>

#include "crashreport/options/module_options.h"

namespace hv {

inline constexpr const char* kLogFileExtension = ".clf";

// The name from the options alone (no usability test).
std::string PlannedLogFileName(const TCrashModuleOptions& options,
                               const std::string& computer_name);
// The name to use: the planned one when it can be opened for writing (or,
// with for_reading, for reading); else the same file name in
// <profile>\CrashLog\<program name>; else the planned one anyway.
std::string LogFileName(const TCrashModuleOptions& options, const std::string& computer_name,
                        bool for_reading);

// The planned file when it can be opened for writing (or, with for_reading,
// for reading); else the same file name in <profile>\CrashLog\<program
// name>, the program being the module's file name; else the planned one.
std::string UsableOrProfileFileName(const std::string& planned, const std::string& module_file_name,
                                    bool for_reading);

// Whether the file can be opened for writing (created and removed again when
// it did not exist; an existing one only where its folder also takes a new
// file, as saving needs) or for reading.
bool LogFileUsable(const std::string& file_name, bool for_reading);

}  // namespace hv
