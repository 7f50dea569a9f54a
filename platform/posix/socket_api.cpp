/*
 * POSIX implementation of the sockets interface on plain file descriptors, stored as SocketHandle
 * values. Failing calls turn errno into a Windows Sockets code through LastError and WindowsCode,
 * and LastError must run straight after the failing call while errno still holds its error.
 * Starting and stopping the library do nothing here. Endpoint serves both LocalEndpoint and
 * PeerEndpoint, and ToSockaddr builds every IPv4 address handed to the system.
 */
#include "platform/socket_api.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hv::sockets {
namespace {

// The Windows Sockets code of an errno value; codes without a counterpart
// keep their errno value, which the message table leaves without text.
int WindowsCode(int error) {
  switch (error) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    // Linux reports a send to a connection the peer has reset as EPIPE, where
    // Windows says 10054.
    case EPIPE:
    case ECONNRESET: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    default: return error;
  }
}

// Reads errno now, so nothing that may change errno can run between the failing call and this one.
SocketStatus LastError() {
  return SocketStatus{WindowsCode(errno), nullptr};
}

// The handle holds the descriptor's own value.
int Fd(SocketHandle handle) {
  return static_cast<int>(handle);
}

sockaddr_in ToSockaddr(const Ipv4Address& address, int port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  // The port goes in network byte order, and only its low 16 bits are kept, so 65616 would become
  // 80.
  result.sin_port = htons(static_cast<std::uint16_t>(port));
  // The four bytes are already in network order, first octet first.
  std::memcpy(&result.sin_addr, address.bytes, 4);
  return result;
}

using NameFunction = int (*)(int, sockaddr*, socklen_t*);

SocketStatus Endpoint(NameFunction function, SocketHandle handle, Ipv4Address& address, int& port) {
  sockaddr_in name{};
  // In: the buffer's size; out: the size the system filled.
  socklen_t length = sizeof name;
  if (function(Fd(handle), reinterpret_cast<sockaddr*>(&name), &length) != 0) return LastError();
  std::memcpy(address.bytes, &name.sin_addr, 4);
  // Only the IPv4 part is read, since every socket made here is AF_INET.
  port = ntohs(name.sin_port);
  return {};
}

}  // namespace

SocketStatus StartSocketLibrary() {
  // POSIX sockets need no start-up; success here makes SocketLibraryUse call the empty stop.
  return {};
}
void StopSocketLibrary() noexcept {}

SocketStatus OpenStreamSocket(SocketHandle& handle) {
  // SOCK_CLOEXEC keeps the socket out of programs started with exec.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return LastError();
  handle = static_cast<SocketHandle>(fd);
  return {};
}

SocketStatus BindAnyAddress(SocketHandle handle) {
  // An all-zero address is INADDR_ANY, and port 0 lets the system choose the port.
  const sockaddr_in any = ToSockaddr(Ipv4Address{}, 0);
  if (::bind(Fd(handle), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
    return LastError();
  return {};
}

SocketStatus ResolveHostName(const std::string& name, Ipv4Address& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // No service name is given, so only the address is used; the hints limit results to IPv4
  // streams.
  const int result = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
  // Every lookup failure other than a temporary one reads as host not found.
  if (result != 0) {
    // 11002 is the Windows code of a temporary lookup failure.
    return SocketStatus{result == EAI_AGAIN ? 11002 : kHostNotFound, nullptr};
  }
  // Only the first result is taken, and the list is freed after the copy.
  std::memcpy(address.bytes, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, 4);
  ::freeaddrinfo(found);
  return {};
}

SocketStatus ConnectSocket(SocketHandle handle, const Ipv4Address& address, int port) {
  const sockaddr_in target = ToSockaddr(address, port);
  // Blocks until the connection is made or refused, under the system's own connect time-out.
  if (::connect(Fd(handle), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    return LastError();
  }
  return {};
}

SocketStatus ConnectSocketWithin(SocketHandle handle, const Ipv4Address& address, int port,
                                 int timeout_ms) {
  const int flags = ::fcntl(Fd(handle), F_GETFL);
  // The original flags are kept so they can be restored at the end, whatever the outcome.
  if (flags < 0 || ::fcntl(Fd(handle), F_SETFL, flags | O_NONBLOCK) != 0) return LastError();
  const sockaddr_in target = ToSockaddr(address, port);
  SocketStatus outcome;
  // A connect that completes at once skips the wait and succeeds.
  if (::connect(Fd(handle), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    if (errno != EINPROGRESS) {
      outcome = LastError();
    } else {
      pollfd entry{Fd(handle), POLLOUT, 0};
      // The socket turns writable when the connect ends, whether it succeeded or failed; a limit
      // of 0 checks once, and a negative one waits without end.
      const int result = ::poll(&entry, 1, timeout_ms);
      int error = 0;
      socklen_t length = sizeof error;
      if (result < 0) {
        outcome = LastError();
      } else if (result == 0) {
        outcome = SocketStatus{kTimedOut, nullptr};
      } else if (::getsockopt(Fd(handle), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        outcome = LastError();
      } else if (error != 0) {
        // SO_ERROR holds the connect's own result, which is mapped like errno.
        outcome = SocketStatus{WindowsCode(error), nullptr};
      }
    }
  }
  // A failed restore is reported only when the connect succeeded, so an earlier error is not
  // masked.
  if (::fcntl(Fd(handle), F_SETFL, flags) != 0 && outcome.ok()) return LastError();
  return outcome;
}

SocketStatus WaitReadable(SocketHandle handle, int timeout_ms, bool& readable) {
  pollfd entry{Fd(handle), POLLIN, 0};
  // Any negative limit becomes poll's -1.
  const int result = ::poll(&entry, 1, timeout_ms < 0 ? -1 : timeout_ms);
  if (result < 0) return LastError();
  // Any reported event counts, an error or hang-up included, so the next receive sees it; false
  // means the limit passed.
  readable = result > 0;
  return {};
}

SocketStatus ReceiveBytes(SocketHandle handle, void* buffer, std::size_t count,
                          std::size_t& received) {
  // 0 received means the peer closed its sending side; received is left untouched on failure.
  const ssize_t result = ::recv(Fd(handle), buffer, count, 0);
  if (result < 0) return LastError();
  received = static_cast<std::size_t>(result);
  return {};
}

SocketStatus BytesWaiting(SocketHandle handle, std::size_t& count) {
  int waiting = 0;
  if (::ioctl(Fd(handle), FIONREAD, &waiting) != 0) return LastError();
  // A negative count is reported as 0.
  count = waiting > 0 ? static_cast<std::size_t>(waiting) : 0;
  return {};
}

SocketStatus SendBytes(SocketHandle handle, const void* buffer, std::size_t count,
                       std::size_t& sent) {
  // No SIGPIPE: a peer that went away is an error code like on Windows.
  const ssize_t result = ::send(Fd(handle), buffer, count, MSG_NOSIGNAL);
  // On a blocking socket only the send time-out ends a send with EAGAIN;
  // Windows names it a time-out.
  if (result < 0 && errno == EAGAIN) return SocketStatus{kTimedOut, nullptr};
  if (result < 0) return LastError();
  // sent may be less than count.
  sent = static_cast<std::size_t>(result);
  return {};
}

SocketStatus SetSendTimeout(SocketHandle handle, int timeout_ms) {
  // Milliseconds are split into seconds and microseconds: 2500 becomes 2 s and 500000 us; 0 sets
  // no limit.
  const timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  if (::setsockopt(Fd(handle), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0)
    return LastError();
  return {};
}

SocketStatus ShutdownSending(SocketHandle handle) {
  // Only sending ends; the peer sees end of stream, and receiving goes on.
  if (::shutdown(Fd(handle), SHUT_WR) != 0) return LastError();
  return {};
}

void CloseSocket(SocketHandle handle) noexcept {
  // close() alone does not end a connect() blocked in another thread on
  // Linux; shutdown() aborts a socket that is still connecting.
  ::shutdown(Fd(handle), SHUT_RDWR);
  ::close(Fd(handle));
}

SocketStatus LocalEndpoint(SocketHandle handle, Ipv4Address& address, int& port) {
  return Endpoint(::getsockname, handle, address, port);
}

SocketStatus PeerEndpoint(SocketHandle handle, Ipv4Address& address, int& port) {
  return Endpoint(::getpeername, handle, address, port);
}

SocketStatus OpenDatagramSocket(SocketHandle& handle) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) return LastError();
  handle = static_cast<SocketHandle>(fd);
  return {};
}

SocketStatus SendDatagram(SocketHandle handle, const Ipv4Address& address, int port,
                          const void* data, std::size_t count) {
  const sockaddr_in target = ToSockaddr(address, port);
  // Each call sends one datagram, whole or not at all.
  if (::sendto(Fd(handle), data, count, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&target),
               sizeof target) < 0) {
    return LastError();
  }
  return {};
}

SocketStatus ReceiveDatagram(SocketHandle handle, void* buffer, std::size_t count,
                             std::size_t& received, Ipv4Address& from, int& from_port) {
  sockaddr_in source{};
  socklen_t length = sizeof source;
  const ssize_t result =
      ::recvfrom(Fd(handle), buffer, count, 0, reinterpret_cast<sockaddr*>(&source), &length);
  if (result < 0) return LastError();
  received = static_cast<std::size_t>(result);
  std::memcpy(from.bytes, &source.sin_addr, 4);
  // The port comes back in host byte order.
  from_port = ntohs(source.sin_port);
  return {};
}

SocketStatus LocalHostName(std::string& name) {
  char text[256] = {};
  // One byte short of the zeroed buffer, so a name cut short by gethostname still ends in a
  // terminator.
  if (::gethostname(text, sizeof text - 1) != 0) return LastError();
  name = text;
  return {};
}

std::string SocketErrorText(int code) {
  // Only the code is turned into text, with no system message; 0 and the negative library codes
  // give "". Example: 10060 gives "Socket error # 10060".
  return code > 0 ? "Socket error # " + std::to_string(code) : std::string();
}

}  // namespace hv::sockets
