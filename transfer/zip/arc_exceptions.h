#pragma once
// The extractor's failures. EArcException carries the numeric error code that
// the member-failure event reports; each class answers its fixed message.
#include <string>

#include "base/exception.h"

class EArcException : public hv::Exception {
 public:
  EArcException(std::string message, int error_code = 0)
      : hv::Exception(std::move(message)), error_code_(error_code) {}
  const char* ClassName() const noexcept override { return "EArcException"; }
  int ErrorCode() const noexcept { return error_code_; }

 private:
  int error_code_;
};

HV_DECLARE_EXCEPTION(EArcZipException, EArcException);

// A class with its fixed code and message, built without arguments.
#define HV_DECLARE_ARC_EXCEPTION(Name, Base, code, text)              \
  class Name : public Base {                                          \
   public:                                                            \
    static constexpr int kCode = code;                                \
    Name() : Base(text, code) {}                                      \
    const char* ClassName() const noexcept override { return #Name; } \
  }

HV_DECLARE_ARC_EXCEPTION(EArcZipVersion, EArcZipException, 1,
                         "Cannot extract file - newer version required");
HV_DECLARE_ARC_EXCEPTION(EArcZipInvalidMethod, EArcZipException, 2,
                         "Cannot extract file - unsupported compression method");
HV_DECLARE_ARC_EXCEPTION(EArcZipInvalidPassword, EArcZipException, 4,
                         "Cannot extract file - invalid password");
HV_DECLARE_ARC_EXCEPTION(EArcUserAbort, EArcException, 9, "Process aborted by user");
HV_DECLARE_ARC_EXCEPTION(EArcNoSuchDirectory, EArcException, 19, "Directory does not exist");
HV_DECLARE_ARC_EXCEPTION(EArcBadStream, EArcException, 21, "Invalid Stream");
HV_DECLARE_ARC_EXCEPTION(EArcZipBadCRC, EArcZipException, 23, "Failed CRC Check");
HV_DECLARE_ARC_EXCEPTION(EArcFileNotFound, EArcException, 25, "File not found");
HV_DECLARE_ARC_EXCEPTION(EArcNoArchive, EArcException, 27,
                         "Archive does not exist - Filename is blank");
HV_DECLARE_ARC_EXCEPTION(EArcZipInvalid, EArcZipException, 28, "Invalid file - not a PKZip file");
HV_DECLARE_ARC_EXCEPTION(EArcReadError, EArcZipException, 29, "Error reading archive");
HV_DECLARE_ARC_EXCEPTION(EArcUnhandledType, EArcException, 35, "Unhandled Archive Type");

#undef HV_DECLARE_ARC_EXCEPTION

// A member whose name would be written outside the base folder, or whose name
// is longer than any file system path can hold.
class EArcUnsafeName : public EArcException {
 public:
  explicit EArcUnsafeName(const std::string& name)
      : EArcException("Unsafe member name " + name, 0) {}
  const char* ClassName() const noexcept override { return "EArcUnsafeName"; }
};

// Corrupt deflate data. Derives from the general base and carries no code,
// so the member-failure event classes it as ecOther.
class EArcInflateError : public hv::Exception {
 public:
  explicit EArcInflateError(const std::string& cause)
      : hv::Exception("Inflate error, possibly a corrupted compressed stream. (Internal cause: " +
                      cause + ")") {}
  const char* ClassName() const noexcept override { return "EArcInflateError"; }
};
