#include "crashreport/delivery/mx_lookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "crashreport/delivery/smtp_client.h"
#include "platform/scoped_socket.h"

namespace hv {
namespace {

// A DNS server on a loopback UDP port that answers every query with what
// `answer` makes of it (nothing: no answer at all).
class LoopbackDnsServer {
 public:
  using Answerer = std::function<std::string(const std::string& query)>;

  explicit LoopbackDnsServer(Answerer answer) : answer_(std::move(answer)) {
    EXPECT_TRUE(sockets::OpenDatagramSocket(*socket_.receive()).ok());
    EXPECT_TRUE(sockets::BindAnyAddress(socket_.get()).ok());
    sockets::Ipv4Address address;
    EXPECT_TRUE(sockets::LocalEndpoint(socket_.get(), address, port_).ok());
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackDnsServer() {
    stop_ = true;
    thread_.join();
  }
  DnsServer Server() const { return {{{127, 0, 0, 1}}, port_}; }
  int Queries() const { return queries_; }
  // The identifiers of the queries so far.
  std::vector<int> Identifiers() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return identifiers_;
  }

 private:
  void Serve() {
    while (!stop_) {
      bool readable = false;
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
        identifiers_.push_back(static_cast<unsigned char>(query[0]) << 8 |
                               static_cast<unsigned char>(query[1]));
      }
      const std::string answer = answer_(query);
      if (!answer.empty()) {
        EXPECT_TRUE(
            sockets::SendDatagram(socket_.get(), from, from_port, answer.data(), answer.size())
                .ok());
      }
    }
  }

  Answerer answer_;
  sockets::ScopedSocket socket_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> queries_{0};
  mutable std::mutex mutex_;
  std::vector<int> identifiers_;
  std::thread thread_;
};

class MxLookup : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sockets::StartSocketLibrary().ok()); }
  void TearDown() override { sockets::StopSocketLibrary(); }
};

// Our query turned into a response with MX records: each a preference and
// a label followed by a pointer to the question's name.
std::string AnswerWith(const std::string& query,
                       const std::vector<std::pair<int, std::string>>& exchangers) {
  std::string answer = query;
  answer[2] = static_cast<char>(0x81);
  answer[3] = static_cast<char>(0x80);
  answer[7] = static_cast<char>(exchangers.size());
  for (const auto& [preference, label] : exchangers) {
    answer += std::string("\xC0\x0C\x00\x0F\x00\x01\x00\x00\x0E\x10\x00", 11);
    answer += static_cast<char>(label.size() + 5);
    answer += static_cast<char>(preference >> 8);
    answer += static_cast<char>(preference & 0xFF);
    answer += static_cast<char>(label.size()) + label + "\xC0\x0C";
  }
  return answer;
}

std::string GoodAnswer(const std::string& query) {
  return AnswerWith(query, {{10, "mx"}});
}

TEST_F(MxLookup, PassTimesGrowBy50MillisecondsFromAFifthOfTheBudget) {
  EXPECT_EQ(MxPassTimeMs(30000, 0), 6030);
  EXPECT_EQ(MxPassTimeMs(30000, 1), 6080);
  EXPECT_EQ(MxPassTimeMs(30000, 4), 6230);
}

TEST_F(MxLookup, TheFirstServerThatNamesExchangersGivesThemLowestPreferenceFirst) {
  LoopbackDnsServer silent([](const std::string&) { return std::string(); });
  LoopbackDnsServer good([](const std::string& query) {
    return AnswerWith(query, {{20, "backup"}, {5, "primary"}, {10, "second"}});
  });
  EXPECT_EQ(LookupMailExchangers("quorvane.fr", {silent.Server(), good.Server()}, 2000),
            (std::vector<std::string>{"primary.quorvane.fr", "second.quorvane.fr",
                                      "backup.quorvane.fr"}));
  EXPECT_GE(silent.Queries(), 1);
}

TEST_F(MxLookup, EachLookupAsksUnderAnIdentifierNobodyCanGuess) {
  LoopbackDnsServer good(GoodAnswer);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(LookupMailExchangers("quorvane.fr", {good.Server()}, 2000).front(), "mx.quorvane.fr");
  const std::vector<int> identifiers = good.Identifiers();
  ASSERT_EQ(identifiers.size(), 8u);
  // Eight random 16-bit identifiers are all alike once in 2^56 runs.
  EXPECT_GT(std::set<int>(identifiers.begin(), identifiers.end()).size(), 1u);
}

struct HostileCase {
  const char* Why;
  LoopbackDnsServer::Answerer Answer;
};

TEST_F(MxLookup, HostileOrSilentServersEndInTheFailureWithinTheBudget) {
  const HostileCase cases[] = {
      {"silence", [](const std::string&) { return std::string(); }},
      {"garbage", [](const std::string&) { return std::string(3000, '\xC0'); }},
      {"a compression loop",
       [](const std::string& query) {
         std::string answer = GoodAnswer(query);
         // The exchange name's pointer now points at itself.
         answer.replace(answer.size() - 2, 2,
                        std::string("\xC0", 1) + static_cast<char>(answer.size() - 2));
         return answer;
       }},
      {"a record cut short",
       [](const std::string& query) { return GoodAnswer(query).substr(0, query.size() + 8); }},
      {"another identifier",
       [](const std::string& query) {
         std::string answer = GoodAnswer(query);
         answer[1] = static_cast<char>(answer[1] ^ 1);
         return answer;
       }},
      {"the answer to another question",
       [](const std::string& query) {
         std::string answer = GoodAnswer(query);
         answer[13] = 'x';  // "xuorvane.fr"
         return answer;
       }},
  };
  for (const HostileCase& c : cases) {
    LoopbackDnsServer server(c.Answer);
    const auto start = std::chrono::steady_clock::now();
    try {
      static_cast<void>(LookupMailExchangers("quorvane.fr", {server.Server()}, 500));
      ADD_FAILURE() << c.Why << ": no exchanger may come out";
    } catch (const ECrashSocketError& error) {
      EXPECT_STREQ(error.what(), "Cannot resolve the \"quorvane.fr\" MX record.") << c.Why;
    }
    // Five passes of (500 + 150) / 5 + 50 k ms: 1150 ms in all, whatever
    // the server sends. A generous bound only catches a hang.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.Why;
    EXPECT_GE(server.Queries(), 1) << c.Why;
  }
}

TEST_F(MxLookup, NoServersAndBadDomainsFailAtOnce) {
  EXPECT_THROW(LookupMailExchangers("quorvane.fr", {}, 500), ECrashSocketError);
  EXPECT_THROW(LookupMailExchangers("", {{{{127, 0, 0, 1}}, 9}}, 500), ECrashSocketError);
}

}  // namespace
}  // namespace hv
