#pragma once
// A channel that plays a peer from memory: each receive hands out the next
// piece of a script (so tests can split a response at any boundary), then
// the peer closes; whatever is sent is recorded.
#include <string>
#include <vector>

#include "transfer/http/net_channel.h"

class TNetMemoryChannel final : public TNetChannel {
 public:
  // The pieces the peer sends, one per receive, in order.
  explicit TNetMemoryChannel(std::vector<std::string> pieces = {}) : pieces_(std::move(pieces)) {}

  void Open() override {}
  void Connect(const std::string& host, int port, int timeout_ms) override;
  bool SocketOpen() const noexcept override { return open_; }
  void CloseSocket() noexcept override { open_ = false; }
  bool WaitReadable(int timeout_ms) override;
  bool DataWaiting() noexcept override { return open_ && next_ < pieces_.size(); }
  TNetIoResult Receive(char* buffer, std::size_t count) override;
  TNetIoResult Send(const char* buffer, std::size_t count) override;

  // Whether the peer stays silent once the script is played instead of
  // closing (a read then times out).
  bool SilentAtEnd = false;

  const std::string& Sent() const noexcept { return sent_; }
  int SendCalls() const noexcept { return send_calls_; }
  int Waits() const noexcept { return waits_; }
  // The largest count a receive asked for.
  std::size_t LargestReceive() const noexcept { return largest_receive_; }
  int Connects() const noexcept { return connects_; }
  const std::string& ConnectedHost() const noexcept { return host_; }
  int ConnectedPort() const noexcept { return port_; }

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
  std::size_t offset_ = 0;
  bool open_ = false;
  int connects_ = 0;
  std::string host_;
  int port_ = 0;
  std::string sent_;
  int send_calls_ = 0;
  int waits_ = 0;
  std::size_t largest_receive_ = 0;
};
