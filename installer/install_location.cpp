/*
 * Appends a Helvin folder to the chosen folder, inserting a backslash only when one is absent.
 */
#include "installer/install_location.h"

namespace hv {

std::string InstallLocationFor(std::string_view folder) {
  std::string location(folder);
  if (location.empty() || location.back() != '\\') location += '\\';
  return location + "Helvin";
}

}  // namespace hv
