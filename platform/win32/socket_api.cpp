/*
 * Reaches WS2_32 for IPv4 sockets without linking it. StartSocketLibrary loads the library once
 * and runs WSAStartup, and each function is then found by name at its first use through a
 * LazyFunction. Every wrapper returns a SocketStatus: a missing function gives kFunctionMissing
 * with its name, a failed call gives the WSAGetLastError code, and success gives an empty status.
 * Results come back through reference parameters. Addresses are four bytes in network order, and
 * ports are swapped by hand. Lookups use the module StartSocketLibrary stored, so that call comes
 * before the others.
 */
#include "platform/socket_api.h"

#include <winsock2.h>

#include <atomic>
#include <cstring>
#include <limits>

#include "platform/windows/get_function.h"
#include "platform/windows/system_error.h"

namespace hv::sockets {
namespace {

// The library is loaded when the stack starts, and each function is looked
// up at its first call, so a system without one of them fails only when that
// function is needed, naming it.
std::atomic<HMODULE> g_library{nullptr};

// Holds one function name and, after the first successful lookup, its address. A failed lookup
// stores nothing, so each later call tries again.
template <typename Function>
class LazyFunction {
 public:
  explicit LazyFunction(const char* name) : name_(name) {}

  Function* Get(SocketStatus& status) {
    // The acquire load pairs with the release store below. Two threads racing here may both look
    // the name up, but they store the same address.
    FARPROC found = address_.load(std::memory_order_acquire);
    if (found == nullptr) {
      found = ::GetProcAddress(g_library.load(), name_);
      if (found == nullptr) {
        // The status carries the function's name so the caller can report which one is missing.
        status = SocketStatus{kFunctionMissing, name_};
        return nullptr;
      }
      address_.store(found, std::memory_order_release);
    }
    return win32::FunctionFromAddress<Function*>(found);
  }

 private:
  const char* name_;
  std::atomic<FARPROC> address_{nullptr};
};

// Each holder is typed from the winsock declaration, so the looked-up pointer is called with the
// exact signature.
LazyFunction<decltype(::WSAStartup)> g_startup{"WSAStartup"};
LazyFunction<decltype(::WSACleanup)> g_cleanup{"WSACleanup"};
LazyFunction<decltype(::WSAGetLastError)> g_last_error{"WSAGetLastError"};
LazyFunction<decltype(::socket)> g_socket{"socket"};
LazyFunction<decltype(::bind)> g_bind{"bind"};
LazyFunction<decltype(::gethostbyname)> g_gethostbyname{"gethostbyname"};
LazyFunction<decltype(::connect)> g_connect{"connect"};
LazyFunction<decltype(::select)> g_select{"select"};
LazyFunction<decltype(::recv)> g_recv{"recv"};
LazyFunction<decltype(::send)> g_send{"send"};
LazyFunction<decltype(::ioctlsocket)> g_ioctlsocket{"ioctlsocket"};
LazyFunction<decltype(::shutdown)> g_shutdown{"shutdown"};
LazyFunction<decltype(::closesocket)> g_closesocket{"closesocket"};
LazyFunction<decltype(::getsockname)> g_getsockname{"getsockname"};
LazyFunction<decltype(::getpeername)> g_getpeername{"getpeername"};
LazyFunction<decltype(::sendto)> g_sendto{"sendto"};
LazyFunction<decltype(::recvfrom)> g_recvfrom{"recvfrom"};
LazyFunction<decltype(::gethostname)> g_gethostname{"gethostname"};
LazyFunction<decltype(::getsockopt)> g_getsockopt{"getsockopt"};
LazyFunction<decltype(::setsockopt)> g_setsockopt{"setsockopt"};

// WSAGetLastError is itself found lazily. If even it is missing, its kFunctionMissing status is
// returned instead of a code.
SocketStatus LastError() {
  SocketStatus status;
  auto last_error = g_last_error.Get(status);
  if (last_error == nullptr) return status;
  return SocketStatus{last_error(), nullptr};
}

SOCKET Native(SocketHandle handle) {
  return static_cast<SOCKET>(handle);
}

// Ports travel in network order (big-endian) on a little-endian machine;
// WS2_32's htons is not linked, the library being loaded at first use. The
// swap is its own inverse.
u_short SwappedPort(unsigned port) {
  // Port 80, 0x0050, becomes 0x5000. Only the low 16 bits are kept, so 65616 gives the same result
  // as 80.
  return static_cast<u_short>(((port & 0xFF) << 8) | ((port >> 8) & 0xFF));
}

sockaddr_in ToSockaddr(const Ipv4Address& address, int port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  result.sin_port = SwappedPort(static_cast<unsigned>(port));
  // The four bytes are copied as they are, so Ipv4Address already holds them in network order.
  std::memcpy(&result.sin_addr, address.bytes, 4);
  return result;
}

// Sends and receives take an int count.
int ClampCount(std::size_t count) {
  // Counts above INT_MAX are cut to INT_MAX, so one call may move fewer bytes than asked; the
  // count actually moved comes back to the caller.
  return count > static_cast<std::size_t>(std::numeric_limits<int>::max())
             ? std::numeric_limits<int>::max()
             : static_cast<int>(count);
}

template <typename Function>
SocketStatus Endpoint(LazyFunction<Function>& function, SocketHandle handle, Ipv4Address& address,
                      int& port) {
  SocketStatus status;
  auto call = function.Get(status);
  if (call == nullptr) return status;
  sockaddr_in name{};
  int length = sizeof name;
  if (call(Native(handle), reinterpret_cast<sockaddr*>(&name), &length) != 0) return LastError();
  std::memcpy(address.bytes, &name.sin_addr, 4);
  port = SwappedPort(name.sin_port);
  return {};
}

}  // namespace

SocketStatus StartSocketLibrary() {
  // The library stays loaded once found, so the functions looked up stay
  // valid when the stack is built again.
  if (g_library.load() == nullptr) {
    // The handle is stored only after a successful load, so a failed start can simply be tried
    // again.
    HMODULE library = ::LoadLibraryA("WS2_32.DLL");
    if (library == nullptr) return SocketStatus{kLibraryMissing, nullptr};
    g_library.store(library);
  }
  SocketStatus status;
  auto startup = g_startup.Get(status);
  if (startup == nullptr) return status;
  WSADATA data{};
  // Version 2.2 is asked for. WSAStartup returns its error directly, not through WSAGetLastError,
  // so the result itself becomes the status.
  const int result = startup(MAKEWORD(2, 2), &data);
  if (result != 0) return SocketStatus{result, nullptr};
  return {};
}

void StopSocketLibrary() noexcept {
  SocketStatus status;
  // Nothing happens when WSACleanup cannot be found, and its result is ignored, keeping the call
  // noexcept.
  if (auto cleanup = g_cleanup.Get(status)) cleanup();
}

SocketStatus OpenSocket(int type, int protocol, SocketHandle& handle) {
  SocketStatus status;
  auto call = g_socket.Get(status);
  if (call == nullptr) return status;
  // Every socket is IPv4; the type and protocol choose stream over TCP or datagram over UDP.
  const SOCKET created = call(AF_INET, type, protocol);
  if (created == INVALID_SOCKET) return LastError();
  // The handle is written only on success.
  handle = static_cast<SocketHandle>(created);
  return {};
}

SocketStatus OpenStreamSocket(SocketHandle& handle) {
  return OpenSocket(SOCK_STREAM, IPPROTO_TCP, handle);
}

SocketStatus BindAnyAddress(SocketHandle handle) {
  SocketStatus status;
  auto call = g_bind.Get(status);
  if (call == nullptr) return status;
  // Port 0 asks the system to pick a free local port.
  const sockaddr_in any = ToSockaddr(Ipv4Address{}, 0);
  if (call(Native(handle), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
    return LastError();
  return {};
}

SocketStatus ResolveHostName(const std::string& name, Ipv4Address& address) {
  SocketStatus status;
  auto call = g_gethostbyname.Get(status);
  if (call == nullptr) return status;
  const hostent* found = call(name.c_str());
  // A failed lookup returns the winsock code; only the first address of the result is used.
  if (found == nullptr) return LastError();
  // A name that resolves to another address family, or to no address at all, gives kHostNotFound.
  if (found->h_addrtype != AF_INET || found->h_addr_list[0] == nullptr) {
    return SocketStatus{kHostNotFound, nullptr};
  }
  std::memcpy(address.bytes, found->h_addr_list[0], 4);
  return {};
}

SocketStatus ConnectSocket(SocketHandle handle, const Ipv4Address& address, int port) {
  SocketStatus status;
  auto call = g_connect.Get(status);
  if (call == nullptr) return status;
  const sockaddr_in target = ToSockaddr(address, port);
  if (call(Native(handle), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    return LastError();
  }
  return {};
}

SocketStatus ConnectSocketWithin(SocketHandle handle, const Ipv4Address& address, int port,
                                 int timeout_ms) {
  SocketStatus status;
  // All four functions are looked up before the socket is touched. If several are missing, status
  // names the last one found missing.
  auto connect = g_connect.Get(status);
  auto select = g_select.Get(status);
  auto ioctl = g_ioctlsocket.Get(status);
  auto getsockopt = g_getsockopt.Get(status);
  if (connect == nullptr || select == nullptr || ioctl == nullptr || getsockopt == nullptr)
    return status;
  u_long non_blocking = 1;
  // Non-blocking mode makes connect return at once with WSAEWOULDBLOCK while the connection
  // proceeds.
  if (ioctl(Native(handle), FIONBIO, &non_blocking) != 0) return LastError();
  const sockaddr_in target = ToSockaddr(address, port);
  SocketStatus outcome;
  // A zero result means connected at once. Any error other than WSAEWOULDBLOCK stays as the
  // outcome without waiting.
  if (connect(Native(handle), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    outcome = LastError();
    if (outcome.error == WSAEWOULDBLOCK) {
      // Windows reports a failed connect in the exception set, not the
      // write set.
      fd_set write_set;
      fd_set failed_set;
      FD_ZERO(&write_set);
      FD_ZERO(&failed_set);
      FD_SET(Native(handle), &write_set);
      FD_SET(Native(handle), &failed_set);
      // The milliseconds are split into seconds and microseconds: 2500 ms becomes 2 s and 500000
      // µs.
      timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
      // The first argument is ignored on Windows. A return of 0 means the time ran out; otherwise
      // SO_ERROR below tells success from failure.
      const int result = select(0, nullptr, &write_set, &failed_set, &limit);
      int error = 0;
      int length = sizeof error;
      if (result == SOCKET_ERROR) {
        outcome = LastError();
      } else if (result == 0) {
        outcome = SocketStatus{kTimedOut, nullptr};
      } else if (getsockopt(Native(handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                            &length) != 0) {
        outcome = LastError();
      } else {
        // SO_ERROR is 0 after a successful connect, so this holds either success or the connect's
        // own error.
        outcome = SocketStatus{error, nullptr};
      }
    }
  }
  u_long blocking = 0;
  // Blocking mode is restored on every path past the switch. A failed restore is reported only
  // when the connect succeeded, so a connect error is never hidden.
  if (ioctl(Native(handle), FIONBIO, &blocking) != 0 && outcome.ok()) return LastError();
  return outcome;
}

SocketStatus WaitReadable(SocketHandle handle, int timeout_ms, bool& readable) {
  SocketStatus status;
  auto call = g_select.Get(status);
  if (call == nullptr) return status;
  fd_set read_set;
  FD_ZERO(&read_set);
  FD_SET(Native(handle), &read_set);
  timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  // A negative time-out waits without limit, and 0 only polls. readable is set only when select
  // succeeds.
  const int result = call(0, &read_set, nullptr, nullptr, timeout_ms < 0 ? nullptr : &limit);
  if (result == SOCKET_ERROR) return LastError();
  readable = result > 0;
  return {};
}

SocketStatus ReceiveBytes(SocketHandle handle, void* buffer, std::size_t count,
                          std::size_t& received) {
  SocketStatus status;
  auto call = g_recv.Get(status);
  if (call == nullptr) return status;
  // A result of 0, meaning the peer closed its side, comes back as success with received set to 0.
  const int result = call(Native(handle), static_cast<char*>(buffer), ClampCount(count), 0);
  if (result == SOCKET_ERROR) return LastError();
  received = static_cast<std::size_t>(result);
  return {};
}

SocketStatus BytesWaiting(SocketHandle handle, std::size_t& count) {
  SocketStatus status;
  auto call = g_ioctlsocket.Get(status);
  if (call == nullptr) return status;
  u_long waiting = 0;
  // FIONREAD gives the number of bytes a recv could take at once.
  if (call(Native(handle), FIONREAD, &waiting) != 0) return LastError();
  count = waiting;
  return {};
}

SocketStatus SendBytes(SocketHandle handle, const void* buffer, std::size_t count,
                       std::size_t& sent) {
  SocketStatus status;
  auto call = g_send.Get(status);
  if (call == nullptr) return status;
  // send may accept fewer bytes than asked, and sent tells how many it took.
  const int result = call(Native(handle), static_cast<const char*>(buffer), ClampCount(count), 0);
  if (result == SOCKET_ERROR) return LastError();
  sent = static_cast<std::size_t>(result);
  return {};
}

SocketStatus SetSendTimeout(SocketHandle handle, int timeout_ms) {
  SocketStatus status;
  auto call = g_setsockopt.Get(status);
  if (call == nullptr) return status;
  // Windows takes the time-out as a DWORD of milliseconds; a send it ends
  // fails with WSAETIMEDOUT.
  const DWORD limit = static_cast<DWORD>(timeout_ms);
  if (call(Native(handle), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit),
           sizeof limit) != 0) {
    return LastError();
  }
  return {};
}

SocketStatus ShutdownSending(SocketHandle handle) {
  SocketStatus status;
  auto call = g_shutdown.Get(status);
  if (call == nullptr) return status;
  // SD_SEND ends further sends so the peer sees the stream end, while receiving stays possible.
  if (call(Native(handle), SD_SEND) != 0) return LastError();
  return {};
}

void CloseSocket(SocketHandle handle) noexcept {
  SocketStatus status;
  // Nothing happens when closesocket cannot be found, and its result is ignored.
  if (auto call = g_closesocket.Get(status)) call(Native(handle));
}

SocketStatus LocalEndpoint(SocketHandle handle, Ipv4Address& address, int& port) {
  return Endpoint(g_getsockname, handle, address, port);
}

SocketStatus PeerEndpoint(SocketHandle handle, Ipv4Address& address, int& port) {
  return Endpoint(g_getpeername, handle, address, port);
}

SocketStatus OpenDatagramSocket(SocketHandle& handle) {
  return OpenSocket(SOCK_DGRAM, IPPROTO_UDP, handle);
}

SocketStatus SendDatagram(SocketHandle handle, const Ipv4Address& address, int port,
                          const void* data, std::size_t count) {
  SocketStatus status;
  auto call = g_sendto.Get(status);
  if (call == nullptr) return status;
  const sockaddr_in target = ToSockaddr(address, port);
  // Only failure is reported; the number of bytes sent is not returned.
  if (call(Native(handle), static_cast<const char*>(data), ClampCount(count), 0,
           reinterpret_cast<const sockaddr*>(&target), sizeof target) == SOCKET_ERROR) {
    return LastError();
  }
  return {};
}

SocketStatus ReceiveDatagram(SocketHandle handle, void* buffer, std::size_t count,
                             std::size_t& received, Ipv4Address& from, int& from_port) {
  SocketStatus status;
  auto call = g_recvfrom.Get(status);
  if (call == nullptr) return status;
  sockaddr_in source{};
  int length = sizeof source;
  const int result = call(Native(handle), static_cast<char*>(buffer), ClampCount(count), 0,
                          reinterpret_cast<sockaddr*>(&source), &length);
  // A datagram larger than the buffer arrives cut, with WSAEMSGSIZE.
  if (result == SOCKET_ERROR) {
    const SocketStatus error = LastError();
    if (error.error != WSAEMSGSIZE) return error;
    // The buffer was filled, so received is the whole count, and the sender's address is still
    // read below.
    received = count;
  } else {
    received = static_cast<std::size_t>(result);
  }
  // from and from_port are filled on both success paths.
  std::memcpy(from.bytes, &source.sin_addr, 4);
  from_port = SwappedPort(source.sin_port);
  return {};
}

SocketStatus LocalHostName(std::string& name) {
  SocketStatus status;
  auto call = g_gethostname.Get(status);
  if (call == nullptr) return status;
  char text[256] = {};
  // One byte is held back, and the buffer starts zeroed, so the name stays NUL-terminated even
  // when it fills the rest.
  if (call(text, sizeof text - 1) != 0) return LastError();
  name = text;
  return {};
}

std::string SocketErrorText(int code) {
  // Only positive codes are looked up as system messages; any other code gives an empty text.
  return code > 0 ? win32::SystemErrorMessage(static_cast<DWORD>(code)) : std::string();
}

}  // namespace hv::sockets
