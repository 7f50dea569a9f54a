#pragma once
// The password of a module's symbol names. A module that needs it asks the
// module owning the names through that module's exported
// CrashLog_PasswordRequestEvent; the owner raises PasswordEvent, whose
// process-wide procedure answers with the password this program was built
// with unless a program sets another procedure.
#include <cstdint>
#include <functional>
#include <string>

namespace hv {

using PasswordEventProcedure = std::function<void(std::string& password)>;

// Replaces the process-wide procedure; an empty one leaves the password as
// the requester gave it.
void SetPasswordEventProcedure(PasswordEventProcedure procedure);

// The symbol password of this program's build (a build setting).
const std::string& BuildSymbolPassword();

// Takes the length-prefixed password in `buffer` (first byte the length, at
// most 255 characters) as the current one, raises PasswordEvent and writes
// the result back the same way, cut to `capacity` bytes.
void AnswerPasswordRequest(unsigned char* buffer, std::int32_t capacity);

}  // namespace hv
