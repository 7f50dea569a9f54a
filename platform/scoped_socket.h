#pragma once
// Owners for the sockets interface (socket_api.h): a socket, closed through
// that interface when it goes, and a use of the sockets library.
#include "base/scoped_handle.h"
#include "platform/socket_api.h"

namespace hv::sockets {

struct SocketTraits {
  using Type = SocketHandle;
  static Type Invalid() noexcept { return kInvalidSocket; }
  static void Close(Type socket) noexcept { CloseSocket(socket); }
};

using ScopedSocket = ScopedHandle<SocketTraits>;

// The sockets library, started for the owner's life when it can be.
class SocketLibraryUse {
 public:
  SocketLibraryUse() : started_(StartSocketLibrary()) {}
  SocketLibraryUse(const SocketLibraryUse&) = delete;
  SocketLibraryUse& operator=(const SocketLibraryUse&) = delete;
  ~SocketLibraryUse() {
    if (started_.ok()) StopSocketLibrary();
  }

 private:
  SocketStatus started_;
};

}  // namespace hv::sockets
