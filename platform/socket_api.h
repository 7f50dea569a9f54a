#pragma once
// Blocking IPv4 stream sockets, as the connection layer needs them. Every
// failure is reported with a Windows Sockets error code on every platform, so
// the layer above keeps one set of rules and one message table.
#include <cstddef>
#include <cstdint>
#include <string>

namespace hv::sockets {

using SocketHandle = std::uintptr_t;
inline constexpr SocketHandle kInvalidSocket = ~SocketHandle{0};

// Outcomes that are not socket error codes: the sockets library is missing,
// or lacks a function (named in SocketStatus::function).
inline constexpr int kLibraryMissing = -1;
inline constexpr int kFunctionMissing = -2;

// Windows Sockets codes the callers treat specially.
inline constexpr int kBadFile = 10009;            // WSAEBADF
inline constexpr int kNotSocket = 10038;          // WSAENOTSOCK
inline constexpr int kAddressInUse = 10048;       // WSAEADDRINUSE
inline constexpr int kConnectionAborted = 10053;  // WSAECONNABORTED
inline constexpr int kConnectionReset = 10054;    // WSAECONNRESET
inline constexpr int kShutdown = 10058;           // WSAESHUTDOWN
inline constexpr int kTimedOut = 10060;           // WSAETIMEDOUT
inline constexpr int kHostNotFound = 11001;       // WSAHOST_NOT_FOUND

struct [[nodiscard]] SocketStatus {
  int error = 0;                   // 0: success
  const char* function = nullptr;  // with kFunctionMissing
  bool ok() const noexcept { return error == 0; }
};

struct Ipv4Address {
  unsigned char bytes[4] = {0, 0, 0, 0};
};

// Loads and starts the platform's sockets library (version 2.2 on Windows);
// a positive error is a start-up failure.
SocketStatus StartSocketLibrary();
void StopSocketLibrary() noexcept;

SocketStatus OpenStreamSocket(SocketHandle& handle);
// Binds to any local address and port 0.
SocketStatus BindAnyAddress(SocketHandle handle);
// The first IPv4 address of a host name.
SocketStatus ResolveHostName(const std::string& name, Ipv4Address& address);
SocketStatus ConnectSocket(SocketHandle handle, const Ipv4Address& address, int port);
// The same, ending with kTimedOut once the limit has passed; the socket is
// blocking again afterwards.
SocketStatus ConnectSocketWithin(SocketHandle handle, const Ipv4Address& address, int port,
                                 int timeout_ms);
// Waits until the socket is readable (data or the peer's close); a negative
// limit waits without end.
SocketStatus WaitReadable(SocketHandle handle, int timeout_ms, bool& readable);
SocketStatus ReceiveBytes(SocketHandle handle, void* buffer, std::size_t count,
                          std::size_t& received);
// The bytes a receive would return at once, without waiting (0 also when the
// peer has closed: only a wait tells that).
SocketStatus BytesWaiting(SocketHandle handle, std::size_t& count);
SocketStatus SendBytes(SocketHandle handle, const void* buffer, std::size_t count,
                       std::size_t& sent);
// Later sends that cannot go on for this long end: with what they sent so
// far, or with kTimedOut when that is nothing.
SocketStatus SetSendTimeout(SocketHandle handle, int timeout_ms);
SocketStatus ShutdownSending(SocketHandle handle);
// Closes the socket; a blocking connect on it in another thread ends with an
// error.
void CloseSocket(SocketHandle handle) noexcept;
SocketStatus LocalEndpoint(SocketHandle handle, Ipv4Address& address, int& port);

// Datagrams (the crash reporter's DNS queries).
SocketStatus OpenDatagramSocket(SocketHandle& handle);
SocketStatus SendDatagram(SocketHandle handle, const Ipv4Address& address, int port,
                          const void* data, std::size_t count);
// One datagram, cut to count bytes, and where it came from.
SocketStatus ReceiveDatagram(SocketHandle handle, void* buffer, std::size_t count,
                             std::size_t& received, Ipv4Address& from, int& from_port);

// This machine's host name as the sockets library gives it.
SocketStatus LocalHostName(std::string& name);
// The system's text for a Windows Sockets code ("" when it has none).
std::string SocketErrorText(int code);
SocketStatus PeerEndpoint(SocketHandle handle, Ipv4Address& address, int& port);

}  // namespace hv::sockets
