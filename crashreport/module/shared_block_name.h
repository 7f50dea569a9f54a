#pragma once
// The name of a module's shared memory block, which carries its live options
// to the other modules of the process: the process id and the module handle,
// each as (at least) 8 hexadecimal digits, then "MODULE".
#include <cstdint>
#include <cstdio>
#include <string>

namespace hv {

inline std::string SharedBlockName(std::uint32_t process_id, std::uint64_t module_handle) {
  char name[48];
  std::snprintf(name, sizeof name, "%08X%08llXMODULE", static_cast<unsigned>(process_id),
                static_cast<unsigned long long>(module_handle));
  return name;
}

}  // namespace hv
