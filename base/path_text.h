#pragma once
// The parts of a path as text, by the Windows rules every path of the
// program follows ("\", "/" and a drive's ":" end a folder), on any system.
#include <cstddef>
#include <string>
#include <string_view>

namespace hv {

bool IsPathSeparator(char c) noexcept;

// "C:\Helvin\helvin.exe" gives "helvin.exe"; a path without separator is
// all name.
std::string FileNamePart(std::string_view path);
// "C:\Helvin\helvin.exe" gives "C:\Helvin\" (with its separator); empty
// without separator.
std::string FolderPart(std::string_view path);
// Where the extension's "." starts in the file name, or the path's size when
// the name has none ("C:\a.b\name" has none).
std::size_t ExtensionStart(std::string_view path) noexcept;

}  // namespace hv
