#include "crashreport/delivery/dns_message.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int value : values) out += static_cast<char>(value);
  return out;
}

// The question of "q.fr" MX IN, as our query carries it (17 bytes from 12).
const std::string kQuestion = Bytes({1, 'q', 2, 'f', 'r', 0, 0, 15, 0, 1});

// Header: our identifier, a response with recursion, one question and
// `answers` answer records.
std::string Header(int answers, int flags_low = 0x80) {
  return Bytes({0x41, 0x41, 0x81, flags_low, 0, 1, 0, answers, 0, 0, 0, 0});
}

// Offsets: the header ends at 12, the question at 22; a record's data starts
// 12 bytes after the record, so the first record's MX name is at 36.

// An answer record: the owner as a pointer to the question's name, type,
// class IN, a TTL, and the data with its length.
std::string Record(int type, const std::string& data) {
  return Bytes({0xC0, 12, 0, type, 0, 1, 0, 0, 0x0E, 0x10, static_cast<int>(data.size() >> 8),
                static_cast<int>(data.size() & 0xFF)}) +
         data;
}

// MX data: a preference, then the exchange name.
std::string Mx(const std::string& name) {
  return Bytes({0, 10}) + name;
}

TEST(DnsMessage, QueryAsksForTheMxRecordWithRecursion) {
  EXPECT_EQ(
      BuildMxQuery("mail.quorvane.fr"),
      Bytes({0x41, 0x41, 0x01, 0x00, 0,   1,   0,   0,   0,   0, 0,   0,   4, 'm', 'a', 'i', 'l',
             8,    'q',  'u',  'o',  'r', 'v', 'a', 'n', 'e', 2, 'f', 'r', 0, 0,   15,  0,   1}));
  EXPECT_EQ(BuildMxQuery("q.fr."), BuildMxQuery("q.fr")) << "a final dot names the root";
}

TEST(DnsMessage, QueryRefusesWhatCannotBeLabels) {
  for (const std::string& domain :
       {std::string(), std::string("a..fr"), std::string(".fr"), std::string(64, 'a') + ".fr",
        std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
            std::string(63, 'd')}) {
    EXPECT_FALSE(BuildMxQuery(domain).has_value()) << domain;
  }
}

struct AnswerCase {
  const char* Why;
  std::string Answer;
  std::optional<std::string> Host;
};

TEST(DnsMessage, AnswerGivesTheFirstExchangerOrNothing) {
  const std::string exchanger =
      Bytes({2, 'm', 'x', 0xC0, 14});  // "mx" + pointer to "fr" of the question
  const std::string full_name = Bytes({2, 'm', 'x', 1, 'q', 2, 'f', 'r', 0});
  const AnswerCase cases[] = {
      {"compressed exchange name", Header(1) + kQuestion + Record(15, Mx(exchanger)), "mx.fr"},
      {"plain exchange name", Header(1) + kQuestion + Record(15, Mx(full_name)), "mx.q.fr"},
      {"a CNAME on the way is passed over",
       Header(2) + kQuestion + Record(5, full_name) + Record(15, Mx(exchanger)), "mx.fr"},
      {"first exchanger wins, preferences not compared",
       Header(2) + kQuestion + Record(15, Bytes({0, 50}) + full_name) + Record(15, Mx(exchanger)),
       "mx.q.fr"},
      {"no answer record", Header(0) + kQuestion, std::nullopt},
      {"not our identifier",
       Bytes({0x42, 0x41}) + Header(1).substr(2) + kQuestion + Record(15, Mx(full_name)),
       std::nullopt},
      {"an error code (NXDOMAIN)", Header(1, 0x83) + kQuestion + Record(15, Mx(full_name)),
       std::nullopt},
      {"a query, not a response",
       Bytes({0x41, 0x41, 0x01, 0, 0, 1, 0, 1, 0, 0, 0, 0}) + kQuestion + Record(15, Mx(full_name)),
       std::nullopt},
      {"empty exchange name (the root)", Header(1) + kQuestion + Record(15, Mx(Bytes({0}))),
       std::nullopt},
  };
  for (const AnswerCase& c : cases) EXPECT_EQ(ParseMxAnswer(c.Answer), c.Host) << c.Why;
}

TEST(DnsMessage, HostileAnswersEndInNothing) {
  const AnswerCase cases[] = {
      {"header cut short", Header(1).substr(0, 11), std::nullopt},
      {"question cut inside a label", Header(1) + kQuestion.substr(0, 3), std::nullopt},
      {"question without type and class", Header(1) + kQuestion.substr(0, 6), std::nullopt},
      {"record data longer than the datagram",
       (Header(1) + kQuestion + Record(15, Mx(Bytes({2, 'm', 'x', 0})))).substr(0, 38),
       std::nullopt},
      {"a pointer to itself", Header(1) + kQuestion + Record(15, Mx(Bytes({0xC0, 36}))),
       std::nullopt},
      {"two pointers to each other",
       Header(1) + kQuestion + Record(15, Bytes({0, 10, 0xC0, 38, 0xC0, 36})), std::nullopt},
      {"a pointer past the end", Header(1) + kQuestion + Record(15, Mx(Bytes({0xC0, 0xFF}))),
       std::nullopt},
      {"a label past the end of the data",
       Header(1) + kQuestion + Record(15, Mx(Bytes({60, 'm', 'x'}))), std::nullopt},
      {"reserved label kind 0x40", Header(1) + kQuestion + Record(15, Mx(Bytes({0x41, 'm', 0}))),
       std::nullopt},
      {"name running past the record into the next bytes",
       Header(1) + kQuestion + Record(15, Mx(Bytes({2, 'm', 'x'}))) + Bytes({0}), std::nullopt},
      {"characters no host name has",
       Header(1) + kQuestion + Record(15, Mx(Bytes({3, 'a', ' ', '"', 0}))), std::nullopt},
      {"65535 answers announced, one present",
       Bytes({0x41, 0x41, 0x81, 0x80, 0, 1, 0xFF, 0xFF, 0, 0, 0, 0}) + kQuestion +
           Record(1, Bytes({127, 0, 0, 1})),
       std::nullopt},
  };
  for (const AnswerCase& c : cases) EXPECT_EQ(ParseMxAnswer(c.Answer), c.Host) << c.Why;
}

TEST(DnsMessage, NamesLongerThan255BytesAreRefused) {
  // 5 labels of 63 bytes, each after a pointer to the next: 320 bytes.
  std::string data = Bytes({0, 10});
  const int start = 12 + static_cast<int>(kQuestion.size()) + 12 + 2;
  for (int i = 0; i < 5; ++i) {
    data += static_cast<char>(63) + std::string(63, 'a');
    const int next = start + (i + 1) * 66;
    data += i < 4 ? Bytes({0xC0 | (next >> 8), next & 0xFF}) : Bytes({0});
  }
  EXPECT_EQ(ParseMxAnswer(Header(1) + kQuestion + Record(15, data)), std::nullopt);
}

}  // namespace
}  // namespace hv
