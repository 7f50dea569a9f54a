/*
 * Turns a caught exception into ExceptionFacts and derives the report's Type and Message items
 * from them. ExceptionFactsFrom fills only the kind, class name and message. When the caller
 * supplies access-violation facts, ExceptionMessageText builds its text from those instead of the
 * stored message.
 */
#include "crashreport/report/exception_facts.h"

#include "base/ansi_string.h"
#include "base/exception.h"
#include "crashreport/machine/cpu_architecture.h"
#include "crashreport/machine/hex_text.h"

namespace hv {
namespace {

std::string AccessViolationText(const AccessViolationFacts& access, const std::string& module,
                                CpuArchitecture architecture) {
  const int digits = AddressDigits(architecture);
  const std::string operation = access.Write ? "Ecriture" : "Lecture";
  const std::string code = HexText(access.CodeAddress, digits);
  const std::string data = HexText(access.DataAddress, digits);
  // With InModule, the module's name goes between the code address and the operation. Either way
  // the text names the access as a read or a write of the data address.
  if (access.InModule) {
    return "Violation d'accès à l'adresse " + code + " dans le module '" + module + "'. " +
           operation + " de l'adresse " + data;
  }
  return "Violation d'accès à l'adresse " + code + ". " + operation + " de l'adresse " + data;
}

}  // namespace

ExceptionFacts ExceptionFactsFrom(const std::exception_ptr& error) {
  ExceptionFacts facts;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    facts.ObjectKind = ExceptionFacts::Kind::kRuntimeException;
    facts.ClassName = ExceptionClassName(e);
    facts.Message = e.what();
  } catch (...) {
    facts.ObjectKind =
        ExceptionFacts::Kind::kNoObject;  // a thrown value that is no exception object
  }
  return facts;
}

std::string ExceptionTypeText(const ExceptionFacts& facts) {
  return facts.ObjectKind == ExceptionFacts::Kind::kNoObject ? "Unknown exception type."
                                                             : facts.ClassName;
}

std::string ExceptionMessageText(const ExceptionFacts& facts, CpuArchitecture architecture) {
  std::string message;
  if (facts.AccessViolation) {
    const auto& access = *facts.AccessViolation;
    message = AccessViolationText(access, access.ModuleFileName, architecture);
    // When the text built with the short file name equals the caught message, it is rebuilt with
    // the long file name instead.
    if (message == facts.Message)
      message = AccessViolationText(access, access.ModuleLongFileName, architecture);
  } else if (facts.ObjectKind == ExceptionFacts::Kind::kRuntimeException) {
    message = facts.Message;
  } else {
    message = "Unknown error message.";
  }
  // A final '.' is added only when missing, so "Failed" becomes "Failed." and "Done." stays as it
  // is.
  if (!EndsWith(message, ".")) message += '.';
  return message;
}

}  // namespace hv
