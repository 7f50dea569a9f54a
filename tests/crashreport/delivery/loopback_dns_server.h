#pragma once
// A DNS server on a loopback UDP port for the mail exchanger tests, and the
// MX answers it gives.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "crashreport/delivery/mx_lookup.h"
#include "platform/scoped_socket.h"

namespace hv::testing {

// Answers every query with what `answer` makes of it (nothing: no answer
// at all).
class LoopbackDnsServer {
 public:
  using Answerer = std::function<std::string(const std::string& query)>;

  explicit LoopbackDnsServer(Answerer answer);
  ~LoopbackDnsServer();
  LoopbackDnsServer(const LoopbackDnsServer&) = delete;
  LoopbackDnsServer& operator=(const LoopbackDnsServer&) = delete;

  DnsServer Server() const { return {{{127, 0, 0, 1}}, port_}; }
  int Queries() const { return queries_; }
  // The identifiers of the queries so far.
  std::vector<int> Identifiers() const;

 private:
  void Serve();

  Answerer answer_;
  sockets::ScopedSocket socket_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> queries_{0};
  mutable std::mutex mutex_;
  std::vector<int> identifiers_;
  std::thread thread_;
};

// The query turned into a response with MX records: each a preference and
// a dotted name, which a pointer to the question's name follows ("mx" names
// "mx.quorvane.fr" for that question) unless it ends with a dot.
std::string AnswerWith(const std::string& query,
                       const std::vector<std::pair<int, std::string>>& exchangers);

}  // namespace hv::testing
