#pragma once
// The installation location offered for a folder chosen in the folder list:
// a "Helvin" folder inside it.
#include <string>
#include <string_view>

namespace hv {

// "D:\" gives "D:\Helvin", "D:\Apps" gives "D:\Apps\Helvin".
std::string InstallLocationFor(std::string_view folder);

}  // namespace hv
