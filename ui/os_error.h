#pragma once
// A failed system call of the window layer, with the system's code and text.
#include <windows.h>

#include "base/exception.h"

namespace hv::ui {

class EOSError : public hv::Exception {
 public:
  explicit EOSError(DWORD code);
  DWORD ErrorCode() const noexcept { return code_; }
  const char* ClassName() const noexcept override { return "EOSError"; }

 private:
  DWORD code_;
};

// Raises EOSError with the calling thread's last error.
[[noreturn]] void RaiseLastOSError();

}  // namespace hv::ui
