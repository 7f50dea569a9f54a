#pragma once
// The socket channel: owns one socket record and moves bytes through it.
#include <memory>
#include <string>

#include "platform/scoped_socket.h"
#include "platform/socket_api.h"
#include "transfer/http/net_channel.h"

// One socket and the two ends it joins; allocated while Handle holds one.
struct TNetSocketHandle {
  hv::sockets::ScopedSocket Handle;
  hv::sockets::Ipv4Address LocalAddress;
  int LocalPort = 0;
  hv::sockets::Ipv4Address PeerAddress;
  int PeerPort = 0;
};

class TNetSocketChannel final : public TNetChannel {
 public:
  TNetSocketChannel() = default;
  ~TNetSocketChannel() override { CloseSocket(); }

  void Open() override;
  void Connect(const std::string& host, int port, int timeout_ms) override;
  bool SocketOpen() const noexcept override { return binding_.Handle.valid(); }
  void CloseSocket() noexcept override;
  bool WaitReadable(int timeout_ms) override;
  bool DataWaiting() noexcept override;
  TNetIoResult Receive(char* buffer, std::size_t count) override;
  TNetIoResult Send(const char* buffer, std::size_t count) override;

  const TNetSocketHandle& Binding() const noexcept { return binding_; }

 private:
  void TimedConnect(const hv::sockets::Ipv4Address& address, int port, int timeout_ms);
  TNetIoResult Judge(const hv::sockets::SocketStatus& status, std::size_t bytes);

  TNetSocketHandle binding_;
};

// The address a host name stands for: "LOCALHOST" (any case) and four
// dot-separated numbers from 0 to 255 are taken as they are, anything else is
// looked up.
hv::sockets::Ipv4Address ResolveHost(const std::string& host);
