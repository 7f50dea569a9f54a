#pragma once
// Failures of streams and files, in the classes that callers tell apart: an
// archive member that cannot be written is reported differently from one whose
// file cannot be created.
#include <cstdint>

#include "base/exception.h"

namespace hv {

HV_DECLARE_EXCEPTION(EStreamError, Exception);
HV_DECLARE_EXCEPTION(EFilerError, EStreamError);
HV_DECLARE_EXCEPTION(EReadError, EFilerError);
HV_DECLARE_EXCEPTION(EWriteError, EFilerError);
HV_DECLARE_EXCEPTION(EFOpenError, EStreamError);
HV_DECLARE_EXCEPTION(EFCreateError, EStreamError);

// An operating-system input/output failure, carrying the system's error code.
class EInOutError : public Exception {
 public:
  EInOutError(std::string message, std::uint32_t error_code)
      : Exception(std::move(message)), error_code_(error_code) {}
  const char* ClassName() const noexcept override { return "EInOutError"; }
  std::uint32_t ErrorCode() const noexcept { return error_code_; }

 private:
  std::uint32_t error_code_;
};

}  // namespace hv
