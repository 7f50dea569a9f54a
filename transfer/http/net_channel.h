#pragma once
// The channel a connection sends and receives through: a socket, or any
// other byte source with the same behaviour (the tests and the fuzzer feed
// responses from memory).
#include <cstddef>
#include <string>

#include "transfer/http/net_component.h"

// The outcome of one receive or send: the bytes moved, or a Windows Sockets
// error code, which the connection judges.
struct TNetIoResult {
  std::size_t bytes = 0;
  int error = 0;
};

class TNetChannel : public TNetComponent {
 public:
  // Starts a fresh socket record for the next connect.
  virtual void Open() = 0;
  // Creates the socket, resolves the host and connects; a time-out of 0 is a
  // plain blocking connect, anything else a timed one. Raises on failure,
  // leaving the socket closed.
  virtual void Connect(const std::string& host, int port, int timeout_ms) = 0;
  virtual bool SocketOpen() const noexcept = 0;
  // Shuts the sending side down and closes the socket.
  virtual void CloseSocket() noexcept = 0;
  // One wait for data or the peer's close; a negative limit waits without end.
  virtual bool WaitReadable(int timeout_ms) = 0;
  // Whether a receive would return data at once. A wait costs as much as a
  // receive under Wine (each is a round trip to its server), so a connection
  // waits only when nothing is there; false when unsure.
  virtual bool DataWaiting() noexcept = 0;
  virtual TNetIoResult Receive(char* buffer, std::size_t count) = 0;
  virtual TNetIoResult Send(const char* buffer, std::size_t count) = 0;
};
