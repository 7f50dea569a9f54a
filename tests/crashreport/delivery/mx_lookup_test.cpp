#include "crashreport/delivery/mx_lookup.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "crashreport/delivery/smtp_client.h"
#include "tests/crashreport/delivery/loopback_dns_server.h"

namespace hv {
namespace {

using testing::AnswerWith;
using testing::LoopbackDnsServer;

class MxLookup : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sockets::StartSocketLibrary().ok()); }
  void TearDown() override { sockets::StopSocketLibrary(); }
};

std::string GoodAnswer(const std::string& query) {
  return AnswerWith(query, {{10, "mx"}});
}

TEST_F(MxLookup, PassTimesGrowBy50MillisecondsFromAFifthOfTheBudget) {
  // A pass lasts (budget + 150) / 5 plus 50 ms per pass number: (30000 + 150) / 5 = 6030 for pass
  // 0, and 6030 + 4 * 50 = 6230 for pass 4.
  EXPECT_EQ(MxPassTimeMs(30000, 0), 6030);
  EXPECT_EQ(MxPassTimeMs(30000, 1), 6080);
  EXPECT_EQ(MxPassTimeMs(30000, 4), 6230);
}

TEST_F(MxLookup, TheFirstServerThatNamesExchangersGivesThemLowestPreferenceFirst) {
  // An empty answer means this server never replies, so the lookup has to move on to the second
  // server.
  LoopbackDnsServer silent([](const std::string&) { return std::string(); });
  LoopbackDnsServer good([](const std::string& query) {
    return AnswerWith(query, {{20, "backup"}, {5, "primary"}, {10, "second"}});
  });
  // The answer lists the exchangers in the order 20, 5, 10; the result is sorted 5, 10, 20, and
  // "mx"-style short names get the question's domain appended.
  EXPECT_EQ(LookupMailExchangers("quorvane.fr", {silent.Server(), good.Server()}, 2000),
            (std::vector<std::string>{"primary.quorvane.fr", "second.quorvane.fr",
                                      "backup.quorvane.fr"}));
  EXPECT_GE(silent.Queries(), 1);
}

TEST_F(MxLookup, EachLookupAsksUnderAnIdentifierNobodyCanGuess) {
  LoopbackDnsServer good(GoodAnswer);
  // Eight lookups against one server, each of which the server records with its identifier.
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
  // Each case either keeps silent or breaks the good answer in one way: noise, a self-pointing
  // name, a record cut 8 bytes past the query's length, a changed identifier or a changed
  // question.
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
         // Flipping the low bit of byte 1 changes the query identifier, so the reply no longer
         // matches the query.
         answer[1] = static_cast<char>(answer[1] ^ 1);
         return answer;
       }},
      {"the answer to another question",
       [](const std::string& query) {
         std::string answer = GoodAnswer(query);
         // Byte 13 is the first letter of the question's name, after the 12-byte header and the
         // label's length byte.
         answer[13] = 'x';  // "xuorvane.fr"
         return answer;
       }},
  };
  for (const HostileCase& c : cases) {
    LoopbackDnsServer server(c.Answer);
    // The clock starts before the lookup so the bound below covers every pass.
    const auto start = std::chrono::steady_clock::now();
    try {
      // With a 500 ms budget, only a thrown ECrashSocketError counts as a pass; a returned list
      // fails the case.
      static_cast<void>(LookupMailExchangers("quorvane.fr", {server.Server()}, 500));
      ADD_FAILURE() << c.Why << ": no exchanger may come out";
    } catch (const ECrashSocketError& error) {
      // Every kind of bad answer gives the same message, with the domain in quotes.
      EXPECT_STREQ(error.what(), "Cannot resolve the \"quorvane.fr\" MX record.") << c.Why;
    }
    // Five passes of (500 + 150) / 5 + 50 k ms: 1150 ms in all, whatever
    // the server sends. A generous bound only catches a hang.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.Why;
    // The server was reached, so the failure comes from its answer and not from a missing query.
    EXPECT_GE(server.Queries(), 1) << c.Why;
  }
}

TEST_F(MxLookup, NoServersAndBadDomainsFailAtOnce) {
  EXPECT_THROW(LookupMailExchangers("quorvane.fr", {}, 500), ECrashSocketError);
  // An empty domain fails even though a server on port 9 is given.
  EXPECT_THROW(LookupMailExchangers("", {{{{127, 0, 0, 1}}, 9}}, 500), ECrashSocketError);
}

}  // namespace
}  // namespace hv
