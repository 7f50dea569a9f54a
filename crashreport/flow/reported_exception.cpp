/*
 * Turns a reported exception into the class, message and access details a report shows, and
 * answers whether it descends from a named class. A C++ exception object goes through the shared
 * ExceptionFacts helpers. A system exception is looked up by its code in a fixed table that gives
 * the runtime's class name, up to two ancestors and the message. Any code not in the table falls
 * back to the external-exception entry. The named address is moved back over the throwing call
 * when the runtime noted the throw.
 */
#include "crashreport/flow/reported_exception.h"

#include <algorithm>
#include <array>

#include "base/exception.h"
#include "crashreport/machine/hex_text.h"

namespace hv {
namespace {

// System exceptions as the runtime turns them into objects, with its French
// texts; each class descends from the next one named (down to "Exception").
struct SystemExceptionClass {
  std::uint32_t Code;
  // Unused trailing slots are nullptr; "Exception" itself is never stored, since every class
  // descends from it.
  std::array<const char*, 3> Classes;  // the class, then its ancestors
  const char* Message;
};

// Searched linearly and the first matching code wins; two different codes both map to EInvalidOp
// with the same text.
constexpr SystemExceptionClass kSystemClasses[] = {
    {kAccessViolationCode, {"EAccessViolation", "EExternal", nullptr}, ""},
    {0xC0000094, {"EDivByZero", "EIntError", "EExternal"}, "Division par zéro"},
    {0xC0000095, {"EIntOverflow", "EIntError", "EExternal"}, "Débordement d'entier"},
    {0xC000008C, {"ERangeError", "EIntError", "EExternal"}, "Erreur de vérification d'étendue"},
    {kStackOverflowCode, {"EStackOverflow", "EExternal", nullptr}, "Débordement de pile"},
    {0xC0000096, {"EPrivilege", "EExternal", nullptr}, "Instruction privilégiée"},
    {0xC000008E,
     {"EZeroDivide", "EMathError", "EExternal"},
     "Division en virgule flottante par zéro"},
    {0xC0000091, {"EOverflow", "EMathError", "EExternal"}, "Débordement en virgule flottante"},
    {0xC0000093,
     {"EUnderflow", "EMathError", "EExternal"},
     "Dépassement inférieur en virgule flottante"},
    {0xC0000090,
     {"EInvalidOp", "EMathError", "EExternal"},
     "Opération en virgule flottante incorrecte"},
    {0xC0000092,
     {"EInvalidOp", "EMathError", "EExternal"},
     "Opération en virgule flottante incorrecte"},
};
// Its Code of 0 is never compared: callers recognise this entry by its address.
constexpr SystemExceptionClass kExternalException = {
    0, {"EExternalException", "EExternal", nullptr}, ""};

// Returns a reference into static storage, so comparing addresses with kExternalException tells a
// table hit from the fallback.
const SystemExceptionClass& ClassOf(std::uint32_t code) {
  const auto found = std::find_if(std::begin(kSystemClasses), std::end(kSystemClasses),
                                  [&](const SystemExceptionClass& c) { return c.Code == code; });
  return found == std::end(kSystemClasses) ? kExternalException : *found;
}

}  // namespace

std::uint64_t ReportedAddress(const ReportedException& exception) {
  // The ">= 5" guard keeps the subtraction from wrapping. For example, 0x1005 becomes 0x1000,
  // while an address of 3 stays 3.
  return exception.RaisedByRuntime && exception.Address >= 5 ? exception.Address - 5
                                                             : exception.Address;
}

ExceptionFacts ReportedExceptionFacts(const ReportedException& exception) {
  // With neither a system exception nor an object, the facts stay default.
  if (!exception.System)
    return exception.Object ? ExceptionFactsFrom(exception.Object) : ExceptionFacts{};
  const SystemException& system = *exception.System;
  const SystemExceptionClass& found = ClassOf(system.Code);
  ExceptionFacts facts;
  facts.ObjectKind = ExceptionFacts::Kind::kRuntimeException;
  facts.ClassName = found.Classes[0];
  facts.Message = found.Message;
  // An unknown code gets a message built from the code through HexText with width 8.
  if (&found == &kExternalException) facts.Message = "Exception externe " + HexText(system.Code, 8);
  if (system.Code == kAccessViolationCode) {
    AccessViolationFacts access;
    // Only the value 1 counts as a write, so read (0) and execution (8) are both reported as not a
    // write; a missing entry also counts as a read.
    access.Write = !system.Information.empty() && system.Information[0] == 1;
    access.CodeAddress = exception.Address;
    // A missing second entry gives a data address of 0.
    access.DataAddress = system.Information.size() > 1 ? system.Information[1] : 0;
    facts.AccessViolation = access;
  }
  return facts;
}

bool ReportedExceptionInheritsFrom(const ReportedException& exception,
                                   std::string_view class_name) {
  // Every class descends from "Exception", so the answer is true without looking at the exception.
  if (class_name == "Exception") return true;
  if (exception.System) {
    const SystemExceptionClass& found = ClassOf(exception.System->Code);
    return std::any_of(found.Classes.begin(), found.Classes.end(),
                       [&](const char* name) { return name != nullptr && class_name == name; });
  }
  // Rethrowing recovers the object's dynamic type. A null Object, or an object not derived from
  // std::exception, ends in false.
  try {
    if (exception.Object) std::rethrow_exception(exception.Object);
  } catch (const std::exception& error) {
    return ExceptionInheritsFrom(error, class_name);
  } catch (...) {
  }
  return false;
}

}  // namespace hv
