#include "base/exception.h"

#include <new>
#include <stdexcept>

namespace hv {

const char* ExceptionClassName(const std::exception& error) noexcept {
  if (auto own = dynamic_cast<const Exception*>(&error)) return own->ClassName();
  if (dynamic_cast<const std::bad_alloc*>(&error)) return "EOutOfMemory";
  return "Exception";
}

}  // namespace hv
