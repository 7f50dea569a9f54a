#pragma once
// The connect thread of a timed connect: it performs one blocking connect on
// a socket the calling thread owns, and records the message of its failure.
// The calling thread gives up by closing the socket under it; the connect
// then fails with an error that is ignored.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/socket_api.h"

class TNetConnectThread {
 public:
  TNetConnectThread(hv::sockets::SocketHandle socket, const hv::sockets::Ipv4Address& address,
                    int port);
  TNetConnectThread(const TNetConnectThread&) = delete;
  TNetConnectThread& operator=(const TNetConnectThread&) = delete;
  // Waits for the thread's end.
  ~TNetConnectThread();

  // Waits up to timeout_ms for the connect to finish; true once it has.
  bool WaitFinished(int timeout_ms);
  bool Finished();
  // Empty when the connect succeeded (read once finished).
  std::string FailureMessage();
  void Terminate();
  void WaitFor();

 private:
  void Execute(hv::sockets::SocketHandle socket, hv::sockets::Ipv4Address address, int port);

  std::mutex lock_;
  std::condition_variable finished_signal_;
  bool finished_ = false;
  bool terminated_ = false;
  std::string failure_message_;
  std::thread thread_;
};
