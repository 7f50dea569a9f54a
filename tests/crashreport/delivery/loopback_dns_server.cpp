/*
 * This is a test DNS server over UDP. The constructor opens a datagram socket, binds it, reads
 * back its port, then starts a thread. The thread waits up to 20 ms at a time for a query, records
 * the query's identifier under the mutex, and sends back whatever the answerer returns. The
 * destructor sets the stop flag and joins the thread. AnswerWith turns a query into an MX
 * response.
 */
#include "tests/crashreport/delivery/loopback_dns_server.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace hv::testing {

LoopbackDnsServer::LoopbackDnsServer(Answerer answer) : answer_(std::move(answer)) {
  EXPECT_TRUE(sockets::OpenDatagramSocket(*socket_.receive()).ok());
  EXPECT_TRUE(sockets::BindAnyAddress(socket_.get()).ok());
  sockets::Ipv4Address address;
  EXPECT_TRUE(sockets::LocalEndpoint(socket_.get(), address, port_).ok());
  // The port is read before the thread starts.
  thread_ = std::thread([this] { Serve(); });
}

LoopbackDnsServer::~LoopbackDnsServer() {
  // The 20 ms wait in Serve bounds how long this join can take after the flag is set.
  stop_ = true;
  thread_.join();
}

std::vector<int> LoopbackDnsServer::Identifiers() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return identifiers_;
}

void LoopbackDnsServer::Serve() {
  while (!stop_) {
    bool readable = false;
    // A timeout or a failed wait loops back so stop_ is checked again.
    if (!sockets::WaitReadable(socket_.get(), 20, readable).ok() || !readable) continue;
    std::string query(512, '\0');
    std::size_t received = 0;
    sockets::Ipv4Address from;
    int from_port = 0;
    if (!sockets::ReceiveDatagram(socket_.get(), query.data(), query.size(), received, from,
                                  from_port)
             .ok()) {
      continue;
    }
    ++queries_;
    query.resize(received);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // The identifier is the query's first two bytes, high first.
      identifiers_.push_back(static_cast<unsigned char>(query[0]) << 8 |
                             static_cast<unsigned char>(query[1]));
    }
    const std::string answer = answer_(query);
    // An empty answer sends nothing, so the client only sees its own timeout.
    if (!answer.empty()) {
      EXPECT_TRUE(
          sockets::SendDatagram(socket_.get(), from, from_port, answer.data(), answer.size()).ok());
    }
  }
}

std::string AnswerWith(const std::string& query,
                       const std::vector<std::pair<int, std::string>>& exchangers) {
  // Copying the query keeps its identifier and question, so the answer matches what was asked.
  std::string answer = query;
  answer[2] = static_cast<char>(0x81);
  answer[3] = static_cast<char>(0x80);
  // Only the low byte of the answer count is set.
  answer[7] = static_cast<char>(exchangers.size());
  for (const auto& [preference, name] : exchangers) {
    std::string data{static_cast<char>(preference >> 8), static_cast<char>(preference & 0xFF)};
    std::size_t start = 0;
    while (start < name.size()) {
      // For example, "mx.org." adds 2 "mx", then 3 "org", and stops at the end. The final dot then
      // adds a zero byte instead of a pointer.
      const std::size_t dot = std::min(name.find('.', start), name.size());
      data += static_cast<char>(dot - start) + name.substr(start, dot - start);
      start = dot + 1;
    }
    // The question's name, or the root after a final dot.
    data += name.ends_with('.') ? std::string(1, '\0') : std::string("\xC0\x0C");
    // This is the record header: a pointer to the question's name, type 15, class 1, the TTL and a
    // zero high byte of the data length.
    answer += std::string("\xC0\x0C\x00\x0F\x00\x01\x00\x00\x0E\x10\x00", 11);
    // Only the low byte of the length is written, so each record's data must stay under 256 bytes.
    answer += static_cast<char>(data.size());
    answer += data;
  }
  return answer;
}

}  // namespace hv::testing
