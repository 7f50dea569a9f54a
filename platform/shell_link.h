#pragma once
// Windows shell links (".lnk" files) through the shell's link object.
#include <cstdint>
#include <string>

#include "base/exception.h"

namespace hv {

// A COM call that the program cannot do without failed; carries its HRESULT.
class EOleSysError : public Exception {
 public:
  EOleSysError(std::string message, std::int32_t error_code)
      : Exception(std::move(message)), error_code_(error_code) {}
  const char* ClassName() const noexcept override { return "EOleSysError"; }
  std::int32_t ErrorCode() const noexcept { return error_code_; }

 private:
  std::int32_t error_code_;
};

struct ShellLinkFields {
  std::string target;
  std::string arguments;
  std::string description;
  std::string working_folder;
};

// Writes the link file, replacing one of that name. Needs COM on the calling
// thread. EOleSysError when the link object or one of its interfaces is not
// available; the outcome of the setters and of saving is not examined (a link
// into a missing folder is silently not written).
void SaveShellLink(const ShellLinkFields& fields, const std::string& link_path);

// Reads a link file back through the same object; EOleSysError when the object
// is not available or the file cannot be loaded.
ShellLinkFields LoadShellLink(const std::string& link_path);

}  // namespace hv
