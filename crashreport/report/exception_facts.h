#pragma once
// What a report says about the exception: its class, its message and where
// it arose.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "crashreport/machine/cpu_architecture.h"

namespace hv {

struct AccessViolationFacts {
  bool Write = false;  // the faulting access was a write
  std::uint64_t CodeAddress = 0;
  std::uint64_t DataAddress = 0;   // the address that was accessed
  bool InModule = false;           // the code address belongs to a mapped module
  std::string ModuleFileName;      // file name of that module, no folder
  std::string ModuleLongFileName;  // the same with every short name part expanded
};

struct ExceptionFacts {
  enum class Kind {
    kRuntimeException,  // an object of the program's exception classes, with a message
    kOtherObject,       // an object of another class: no message
    kNoObject,          // no object at all (a system exception, a thrown value)
  };
  Kind ObjectKind = Kind::kNoObject;
  std::string ClassName;
  std::string Message;
  std::uint64_t Address = 0;
  std::string ModuleName;  // file name of the module holding the address
  std::optional<AccessViolationFacts> AccessViolation;
};

// The class and message of a caught exception; the address and module are
// the caller's to fill.
ExceptionFacts ExceptionFactsFrom(const std::exception_ptr& error);

// Item "Type": the class name, or "Unknown exception type." without object.
std::string ExceptionTypeText(const ExceptionFacts& facts);
// Item "Message", also the dialog's message: ends with "."; an access
// violation's text is rebuilt from the runtime's own French texts.
std::string ExceptionMessageText(const ExceptionFacts& facts,
                                 CpuArchitecture architecture = kNativeArchitecture);

}  // namespace hv
