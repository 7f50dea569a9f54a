/*
 * Runs one blocking connect on a thread of its own and reports its end and its failure text
 * through state guarded by lock_; the destructor joins the thread.
 */
#include "transfer/http/net_connect_thread.h"

#include <chrono>

#include "platform/thread_name.h"
#include "transfer/http/net_stack.h"

// thread_ is the last member, so the mutex, the condition and the flags exist before Execute can
// touch them.
TNetConnectThread::TNetConnectThread(hv::sockets::SocketHandle socket,
                                     const hv::sockets::Ipv4Address& address, int port)
    : thread_([this, socket, address, port] { Execute(socket, address, port); }) {}

// Joining here keeps Execute from writing to members after they are destroyed.
TNetConnectThread::~TNetConnectThread() {
  WaitFor();
}

void TNetConnectThread::Execute(hv::sockets::SocketHandle socket, hv::sockets::Ipv4Address address,
                                int port) {
  hv::NameThisThread("TNetConnectThread");
  const auto status = hv::sockets::ConnectSocket(socket, address, port);
  std::string message;
  // 10009 and 10038 are what closing the socket under the connect gives.
  if (!status.ok() && status.error != hv::sockets::kBadFile &&
      status.error != hv::sockets::kNotSocket) {
    message = TNetStack::Describe(status);
  }
  std::lock_guard<std::mutex> guard(lock_);
  // Once the owner has called Terminate, a failure is no longer recorded, so FailureMessage stays
  // empty.
  if (!terminated_) failure_message_ = std::move(message);
  finished_ = true;
  finished_signal_.notify_all();
}

bool TNetConnectThread::WaitFinished(int timeout_ms) {
  std::unique_lock<std::mutex> guard(lock_);
  // The predicate covers a finish signalled before the wait began and any spurious wakeup; false
  // means the time ran out first.
  return finished_signal_.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                                   [this] { return finished_; });
}

bool TNetConnectThread::Finished() {
  std::lock_guard<std::mutex> guard(lock_);
  return finished_;
}

std::string TNetConnectThread::FailureMessage() {
  std::lock_guard<std::mutex> guard(lock_);
  return failure_message_;
}

void TNetConnectThread::Terminate() {
  std::lock_guard<std::mutex> guard(lock_);
  terminated_ = true;
}

void TNetConnectThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}
