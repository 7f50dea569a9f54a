/*
 * Finds the module holding IsThisModule's own code from its address, without adding a reference,
 * and compares it with the already loaded module of that name.
 */
#include "crashreport/options/this_module.h"

#include <windows.h>

namespace hv {

bool IsThisModule(const std::string& module_file_name) {
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&IsThisModule), &self)) {
    return false;
  }
  const HMODULE named = GetModuleHandleA(module_file_name.c_str());
  return named != nullptr && named == self;
}

}  // namespace hv
