/*
 * Keeps the process-wide PasswordEvent procedure behind a mutex and uses it to answer
 * length-prefixed password requests; the default procedure gives the build's symbol password.
 */
#include "crashreport/options/password_event.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace hv {
namespace {

struct ProcedureSlot {
  std::mutex lock;
  PasswordEventProcedure procedure = [](std::string& password) {
    password = BuildSymbolPassword();
  };
};

ProcedureSlot& Slot() {
  static ProcedureSlot slot;
  return slot;
}

}  // namespace

void SetPasswordEventProcedure(PasswordEventProcedure procedure) {
  ProcedureSlot& slot = Slot();
  std::lock_guard lock(slot.lock);
  slot.procedure = std::move(procedure);
}

const std::string& BuildSymbolPassword() {
  static const std::string password = HV_SYMBOL_PASSWORD;
  return password;
}

void AnswerPasswordRequest(unsigned char* buffer, std::int32_t capacity) {
  if (buffer == nullptr || capacity < 1) return;
  // Clamped so the read never passes the buffer, whose first byte is the length.
  const std::size_t given =
      std::min<std::size_t>(buffer[0], static_cast<std::size_t>(capacity) - 1);
  std::string password(reinterpret_cast<const char*>(buffer + 1), given);
  PasswordEventProcedure procedure;
  {
    ProcedureSlot& slot = Slot();
    std::lock_guard lock(slot.lock);
    // Copied out under the lock and called after the lock is released, so the procedure may itself
    // call SetPasswordEventProcedure without deadlocking.
    procedure = slot.procedure;
  }
  if (procedure) procedure(password);
  const std::size_t length =
      std::min({password.size(), std::size_t{255}, static_cast<std::size_t>(capacity) - 1});
  buffer[0] = static_cast<unsigned char>(length);
  std::memcpy(buffer + 1, password.data(), length);
}

}  // namespace hv
