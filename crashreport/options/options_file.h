#pragma once
// The crash reporter's settings of a program, as written in the repository:
// one "Name=Value" per line, "#" starting a comment line. Names are the
// option fields; "Text.N" sets text N, each "Filter=Class|Message" adds one
// entry to the filter list. Values are plain (blanks around them trimmed) or
// in double quotes with \r \n \t \" \\ escapes; numbers are decimal or 0x
// hexadecimal; booleans true or false. The file is UTF-8; the values go into
// the program in Windows-1252. Fields not named keep their defaults.
#include <string>
#include <utility>
#include <vector>

#include "base/exception.h"
#include "crashreport/options/module_options.h"

HV_DECLARE_EXCEPTION(EOptionsFile, hv::Exception);

namespace hv {

hv::CrashOptionValues ParseOptionsFile(const std::string& text);

// The options of a build: its options file, which may not name a password
// (EOptionsFile), and the passwords from the build's settings.
hv::CrashOptionValues ParseBuildOptions(
    const std::string& text, const std::vector<std::pair<std::string, std::string>>& secrets);

// Sets one field by its name, the value as the file would give it.
void SetOptionValue(hv::CrashOptionValues& values, const std::string& name,
                    const std::string& value);

// The fields that hold secrets (the SMTP and upload passwords): build
// settings, never written in a repository's options file.
bool IsSecretOption(const std::string& name);

// Windows-1252 of a UTF-8 text; EOptionsFile for characters it lacks.
std::string Utf8ToWindows1252(const std::string& text);

}  // namespace hv
