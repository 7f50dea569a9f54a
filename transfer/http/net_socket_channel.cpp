#include "transfer/http/net_socket_channel.h"

#include <algorithm>

#include "base/ansi_string.h"
#include "transfer/http/net_connect_thread.h"
#include "transfer/http/net_exceptions.h"
#include "transfer/http/net_ipv4_address.h"
#include "transfer/http/net_message_pump.h"
#include "transfer/http/net_stack.h"

namespace {

// The slice of a timed connect after which the window is served.
constexpr int kConnectSliceMs = 125;

}  // namespace

hv::sockets::Ipv4Address ResolveHost(const std::string& host) {
  hv::sockets::Ipv4Address address;
  if (hv::SameText(host, "LOCALHOST")) {
    address.bytes[0] = 127;
    address.bytes[3] = 1;
    return address;
  }
  if (ParseDottedQuad(host, address)) return address;
  TNetStack::Check(hv::sockets::ResolveHostName(host, address));
  return address;
}

void TNetSocketChannel::Open() {
  CloseSocket();
  binding_ = TNetSocketHandle{};
}

void TNetSocketChannel::Connect(const std::string& host, int port, int timeout_ms) {
  try {
    if (!hv::sockets::OpenStreamSocket(*binding_.Handle.receive()).ok()) throw ENetInvalidSocket();
    const auto bound = hv::sockets::BindAnyAddress(binding_.Handle.get());
    if (bound.error == hv::sockets::kAddressInUse) throw ENetCouldNotBindSocket();
    TNetStack::Check(bound);
    // The lookup blocks this thread; the pump does not run during it.
    const auto address = ResolveHost(host);
    if (timeout_ms == 0) {
      TNetStack::Check(hv::sockets::ConnectSocket(binding_.Handle.get(), address, port));
    } else {
      TimedConnect(address, port, timeout_ms);
    }
    TNetStack::Check(hv::sockets::LocalEndpoint(binding_.Handle.get(), binding_.LocalAddress,
                                                binding_.LocalPort));
    TNetStack::Check(
        hv::sockets::PeerEndpoint(binding_.Handle.get(), binding_.PeerAddress, binding_.PeerPort));
  } catch (...) {
    CloseSocket();
    throw;
  }
}

void TNetSocketChannel::TimedConnect(const hv::sockets::Ipv4Address& address, int port,
                                     int timeout_ms) {
  TNetConnectThread thread(binding_.Handle.get(), address, port);
  const TNetMessagePump* pump = TNetMessagePump::InUse();
  const int slice =
      pump != nullptr ? std::min(pump->IdleTimeOut, kConnectSliceMs) : kConnectSliceMs;
  int remaining = timeout_ms;
  try {
    while (slice < remaining) {
      // Waiting on the thread's end rather than sleeping the slice away ends
      // the wait as soon as the connect does.
      const bool finished = thread.WaitFinished(slice);
      remaining -= slice;
      TNetMessagePump::Run(true);
      if (finished || thread.Finished()) {
        remaining = 0;
        break;
      }
    }
    if (remaining > 0) thread.WaitFinished(remaining);
  } catch (...) {
    // A window handler raised while the connect was under way: the thread
    // must not outlive the socket it uses.
    thread.Terminate();
    CloseSocket();
    throw;
  }
  if (thread.Finished()) {
    const std::string failure = thread.FailureMessage();
    if (!failure.empty()) throw ENetConnectException(failure);
    return;
  }
  thread.Terminate();
  CloseSocket();
  thread.WaitFor();
  throw ENetConnectTimeout();
}

void TNetSocketChannel::CloseSocket() noexcept {
  if (!binding_.Handle) return;
  static_cast<void>(hv::sockets::ShutdownSending(binding_.Handle.get()));
  binding_.Handle.reset();
}

bool TNetSocketChannel::WaitReadable(int timeout_ms) {
  bool readable = false;
  TNetStack::Check(hv::sockets::WaitReadable(binding_.Handle.get(), timeout_ms, readable));
  return readable;
}

bool TNetSocketChannel::DataWaiting() noexcept {
  // A failure here is left to the wait and the receive that follow, which
  // report it.
  std::size_t waiting = 0;
  return binding_.Handle && hv::sockets::BytesWaiting(binding_.Handle.get(), waiting).ok() &&
         waiting > 0;
}

TNetIoResult TNetSocketChannel::Judge(const hv::sockets::SocketStatus& status, std::size_t bytes) {
  if (status.error < 0) TNetStack::Raise(status);
  return TNetIoResult{status.ok() ? bytes : 0, status.error};
}

TNetIoResult TNetSocketChannel::Receive(char* buffer, std::size_t count) {
  std::size_t received = 0;
  const auto status = hv::sockets::ReceiveBytes(binding_.Handle.get(), buffer, count, received);
  return Judge(status, received);
}

TNetIoResult TNetSocketChannel::Send(const char* buffer, std::size_t count) {
  std::size_t sent = 0;
  const auto status = hv::sockets::SendBytes(binding_.Handle.get(), buffer, count, sent);
  return Judge(status, sent);
}
