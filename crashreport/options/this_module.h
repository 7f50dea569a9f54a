#pragma once
#include <string>

namespace hv {

// True when the module loaded from this file is the one whose code is
// running (the executable or library this code was linked into).
bool IsThisModule(const std::string& module_file_name);

}  // namespace hv
