#pragma once
// Owners for the sockets interface (socket_api.h): a socket, closed through
// that interface when it goes, and a use of the sockets library.
#include <utility>

#include "platform/socket_api.h"

namespace hv::sockets {

class ScopedSocket {
 public:
  ScopedSocket() = default;
  explicit ScopedSocket(SocketHandle handle) noexcept : handle_(handle) {}
  ScopedSocket(const ScopedSocket&) = delete;
  ScopedSocket& operator=(const ScopedSocket&) = delete;
  ScopedSocket(ScopedSocket&& other) noexcept : handle_(other.release()) {}
  ScopedSocket& operator=(ScopedSocket&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~ScopedSocket() { reset(); }

  SocketHandle get() const noexcept { return handle_; }
  bool valid() const noexcept { return handle_ != kInvalidSocket; }
  explicit operator bool() const noexcept { return valid(); }
  SocketHandle release() noexcept { return std::exchange(handle_, kInvalidSocket); }
  void reset(SocketHandle handle = kInvalidSocket) noexcept {
    if (valid()) CloseSocket(handle_);
    handle_ = handle;
  }
  // For the functions that open a socket into an out parameter: the socket
  // held so far is closed first.
  SocketHandle& receive() noexcept {
    reset();
    return handle_;
  }

 private:
  SocketHandle handle_ = kInvalidSocket;
};

// The sockets library, started for the owner's life when it can be.
class SocketLibraryUse {
 public:
  SocketLibraryUse() : started_(StartSocketLibrary()) {}
  SocketLibraryUse(const SocketLibraryUse&) = delete;
  SocketLibraryUse& operator=(const SocketLibraryUse&) = delete;
  ~SocketLibraryUse() {
    if (started_.ok()) StopSocketLibrary();
  }

  const SocketStatus& Started() const noexcept { return started_; }

 private:
  SocketStatus started_;
};

}  // namespace hv::sockets
