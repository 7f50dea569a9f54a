#pragma once
// The process-wide socket stack: built with the first network component of
// the process and freed with the last, under one lock.
#include <string>

#include "platform/socket_api.h"

class TNetStack {
 public:
  // A network component is created or destroyed; the first creation starts
  // the sockets library and may raise ENetSocketLibraryError or
  // ENetStackInitializationFailed (the count is then unchanged).
  static void AddComponent();
  static void RemoveComponent() noexcept;
  static int ComponentCount() noexcept;

  // Raises the exception of a failed socket call: ENetSocketLibraryError for
  // a missing library or function, ENetSocketError otherwise.
  static void Check(const hv::sockets::SocketStatus& status);
  // The message of that exception.
  static std::string Describe(const hv::sockets::SocketStatus& status);
  [[noreturn]] static void Raise(const hv::sockets::SocketStatus& status);
};
