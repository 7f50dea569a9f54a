#pragma once
// What a member's stored name may be before it becomes a file: the names that
// would land outside the base folder, or that Windows would not create as
// given, are refused.
#include <string>

// Splits a stored name at every slash and backslash.
template <typename Visit>
void ForEachNameLevel(const std::string& name, Visit visit) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = name.find_first_of("/\\", start);
    visit(name.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return;
    start = end + 1;
  }
}

// A name that, kept with its folders, would leave the base folder: rooted,
// with a drive, or with a ".." step.
bool ClimbsOut(const std::string& name);

// One level of a name (a folder or the file name) that Windows cannot create
// as it stands: a character it refuses in names (< > : " | ? * and the
// control bytes), a trailing dot or blank (which Windows drops, so that
// "helvin.exe." would replace "helvin.exe"), or a device name (CON, PRN, AUX,
// NUL, COM1 to COM9, LPT1 to LPT9, with or without an extension), which opens
// the device instead of a file.
bool IsUnsafeOnWindows(const std::string& level);
