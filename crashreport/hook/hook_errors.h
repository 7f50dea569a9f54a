#pragma once
// Failures of the code patcher, with the texts support staff know.
#include <string>

#include "base/exception.h"

HV_DECLARE_EXCEPTION(EHookingError, hv::Exception);
HV_DECLARE_EXCEPTION(EProcNull, hv::Exception);

namespace hv {

// How a patched routine is named in these texts: its number in the
// build-time hook table.
inline std::string HookedRoutineName(int routine_number) {
  return "SymbolID = " + std::to_string(routine_number);
}

inline EHookingError HookingError(const std::string& routine) {
  return EHookingError("Cannot hook the procedure \"" + routine + "\".");
}

inline EProcNull NullProcedureError(const std::string& routine) {
  return EProcNull("Cannot hook a null procedure (\"" + routine + "\").");
}

}  // namespace hv
