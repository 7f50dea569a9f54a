/*
 * Counts network components under one mutex, starting the sockets library for the first and
 * stopping it after the last, and turns failed socket statuses into exceptions.
 */
#include "transfer/http/net_stack.h"

#include <mutex>

#include "transfer/http/net_exceptions.h"

namespace {

std::mutex g_stack_lock;
int g_component_count = 0;

}  // namespace

void TNetStack::AddComponent() {
  std::lock_guard<std::mutex> guard(g_stack_lock);
  if (g_component_count == 0) {
    const auto status = hv::sockets::StartSocketLibrary();
    // A positive error from the start raises ENetStackInitializationFailed, and any other failure
    // is raised by Check; either way the count stays unchanged.
    if (status.error > 0) throw ENetStackInitializationFailed();
    Check(status);
  }
  ++g_component_count;
}

void TNetStack::RemoveComponent() noexcept {
  std::lock_guard<std::mutex> guard(g_stack_lock);
  if (--g_component_count == 0) hv::sockets::StopSocketLibrary();
}

int TNetStack::ComponentCount() noexcept {
  std::lock_guard<std::mutex> guard(g_stack_lock);
  return g_component_count;
}

void TNetStack::Check(const hv::sockets::SocketStatus& status) {
  if (!status.ok()) Raise(status);
}

std::string TNetStack::Describe(const hv::sockets::SocketStatus& status) {
  switch (status.error) {
    case hv::sockets::kLibraryMissing:
      return std::string("Erreur de chargement de la bibliothèque (") + "WS2_32.DLL" + ") Winsock2";
    case hv::sockets::kFunctionMissing:
      return std::string("Erreur d'appel de la fonction ") + status.function +
             " de la bibliothèque Winsock2";
    default: return FormatSocketError(status.error);
  }
}

void TNetStack::Raise(const hv::sockets::SocketStatus& status) {
  // Negative codes carry Describe's text; positive ones become ENetSocketError with the code.
  if (status.error < 0) throw ENetSocketLibraryError(Describe(status));
  throw ENetSocketError(status.error);
}
