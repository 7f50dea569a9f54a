/*
 * Gives each error class its enumerator name as text; ecOther, and any value outside the
 * enumeration, answers "ecOther".
 */
#include "transfer/zip/arc_types.h"

const char* ErrorClassName(TArcErrorClass error_class) noexcept {
  switch (error_class) {
    case ecArchive: return "ecArchive";
    case ecInOutError: return "ecInOutError";
    case ecFilerError: return "ecFilerError";
    case ecFileOpenError: return "ecFileOpenError";
    case ecFileCreateError: return "ecFileCreateError";
    case ecOther: break;
  }
  return "ecOther";
}
