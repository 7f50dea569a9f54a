/*
 * These tests check MX query building and answer parsing against datagrams assembled by hand, byte
 * by byte. The helpers compose header, question, answer records and MX data. Names in them rely on
 * compression pointers to offset 12, the question's name, or offset 14, its last label.
 * ParseMxAnswer always gets the query it answers, so the cases can check a mismatched identifier
 * or question as well as valid answers sorted by preference. Error codes, non-responses and
 * malformed or looping data must all end in an empty list.
 */
#include "crashreport/delivery/dns_message.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

// Each int is cast to char, so values above 127, such as 0xC0, land as the byte with the same low
// eight bits.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int value : values) out += static_cast<char>(value);
  return out;
}

// The question of "q.fr" MX IN, as our query carries it (10 bytes from 12).
const std::string kQuestion = Bytes({1, 'q', 2, 'f', 'r', 0, 0, 15, 0, 1});
// The query these answers answer.
const std::string kQuery = *BuildMxQuery("q.fr", 0x4141);

// Header: our identifier, a response with recursion, one question and
// `answers` answer records.
std::string Header(int answers, int flags_low = 0x80) {
  // 0x81 sets the response bit with recursion desired. A flags_low of 0x80 means recursion
  // available with result code 0, and 0x83 gives code 3. Only the low byte of the answer count is
  // set.
  return Bytes({0x41, 0x41, 0x81, flags_low, 0, 1, 0, answers, 0, 0, 0, 0});
}

// Offsets: the header ends at 12, the question at 22; a record's data starts
// 12 bytes after the record, so the first record's MX name is at 36.

// An answer record: the owner as a pointer to the question's name, type,
// class IN, a TTL, and the data with its length.
std::string Record(int type, const std::string& data) {
  // The data length is split into two bytes, high first; a 7-byte MX data gives 0 then 7.
  return Bytes({0xC0, 12, 0, type, 0, 1, 0, 0, 0x0E, 0x10, static_cast<int>(data.size() >> 8),
                static_cast<int>(data.size() & 0xFF)}) +
         data;
}

// MX data: a preference, then the exchange name.
std::string Mx(const std::string& name) {
  // Preference is always 10 here; MxOf gives other values.
  return Bytes({0, 10}) + name;
}

TEST(DnsMessage, QueryAsksForTheMxRecordWithRecursionUnderTheIdentifierGiven) {
  // The query has identifier 0x4141, flags 0x0100 for recursion desired, and one question. The
  // question's name follows as length-prefixed labels ending in a zero byte, then type 15 and
  // class 1.
  EXPECT_EQ(
      BuildMxQuery("mail.quorvane.fr", 0x4141),
      Bytes({0x41, 0x41, 0x01, 0x00, 0,   1,   0,   0,   0,   0, 0,   0,   4, 'm', 'a', 'i', 'l',
             8,    'q',  'u',  'o',  'r', 'v', 'a', 'n', 'e', 2, 'f', 'r', 0, 0,   15,  0,   1}));
  // The trailing dot adds no empty label, so both queries have the same bytes.
  EXPECT_EQ(BuildMxQuery("q.fr.", 7), BuildMxQuery("q.fr", 7)) << "a final dot names the root";
  // The identifier is written high byte first.
  EXPECT_EQ(BuildMxQuery("q.fr", 0xBE07)->substr(0, 2), Bytes({0xBE, 0x07}));
}

TEST(DnsMessage, QueryRefusesWhatCannotBeLabels) {
  // The refused cases are: empty, an empty inner label, a leading dot, a 64-byte label over the 63
  // limit, and four 63-byte labels whose encoding, 4 × 64 + 1 = 257 bytes, is over 255.
  for (const std::string& domain :
       {std::string(), std::string("a..fr"), std::string(".fr"), std::string(64, 'a') + ".fr",
        std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
            std::string(63, 'd')}) {
    EXPECT_FALSE(BuildMxQuery(domain, 1).has_value()) << domain;
  }
}

struct AnswerCase {
  const char* Why;
  std::string Answer;
  std::vector<std::string> Hosts;
};

// MX data with a preference.
std::string MxOf(int preference, const std::string& name) {
  return Bytes({preference >> 8, preference & 0xFF}) + name;
}

TEST(DnsMessage, AnswerGivesTheExchangersLowestPreferenceFirstOrNothing) {
  // Offset 14 is the length byte of the second label of the question's name, which starts at 12
  // with 1, 'q'.
  const std::string exchanger =
      Bytes({2, 'm', 'x', 0xC0, 14});  // "mx" + pointer to "fr" of the question
  const std::string full_name = Bytes({2, 'm', 'x', 1, 'q', 2, 'f', 'r', 0});
  // This builds one label followed by a pointer to the question's whole name, so "backup" reads as
  // backup.q.fr.
  const auto named = [](const char* label) {
    return static_cast<char>(std::string(label).size()) + std::string(label) + Bytes({0xC0, 12});
  };
  const std::vector<std::string> none;
  // The type 5 record is skipped. 256 encodes as 1, 0 and 255 as 0, 255. Equal preferences keep
  // the records' order.
  const AnswerCase cases[] = {
      {"compressed exchange name", Header(1) + kQuestion + Record(15, Mx(exchanger)), {"mx.fr"}},
      {"plain exchange name", Header(1) + kQuestion + Record(15, Mx(full_name)), {"mx.q.fr"}},
      {"a CNAME on the way is passed over",
       Header(2) + kQuestion + Record(5, full_name) + Record(15, Mx(exchanger)),
       {"mx.fr"}},
      {"lowest preference first, whatever the order of the records",
       Header(3) + kQuestion + Record(15, MxOf(50, named("backup"))) +
           Record(15, MxOf(10, named("primary"))) + Record(15, MxOf(30, named("second"))),
       {"primary.q.fr", "second.q.fr", "backup.q.fr"}},
      {"preferences compared as numbers, not bytes",
       Header(2) + kQuestion + Record(15, MxOf(256, named("high"))) +
           Record(15, MxOf(255, named("low"))),
       {"low.q.fr", "high.q.fr"}},
      {"equal preferences: both",
       Header(2) + kQuestion + Record(15, MxOf(5, named("a"))) + Record(15, MxOf(5, named("b"))),
       {"a.q.fr", "b.q.fr"}},
      {"the question's name in another case",
       Header(1) + Bytes({1, 'Q', 2, 'F', 'r', 0, 0, 15, 0, 1}) + Record(15, Mx(full_name)),
       {"mx.q.fr"}},
      {"no answer record", Header(0) + kQuestion, none},
      {"not our identifier",
       Bytes({0x42, 0x41}) + Header(1).substr(2) + kQuestion + Record(15, Mx(full_name)), none},
      {"another name asked",
       Header(1) + Bytes({1, 'x', 2, 'f', 'r', 0, 0, 15, 0, 1}) + Record(15, Mx(full_name)), none},
      {"another type asked (A)",
       Header(1) + Bytes({1, 'q', 2, 'f', 'r', 0, 0, 1, 0, 1}) + Record(15, Mx(full_name)), none},
      {"another class asked (CH)",
       Header(1) + Bytes({1, 'q', 2, 'f', 'r', 0, 0, 15, 0, 3}) + Record(15, Mx(full_name)), none},
      {"no question",
       Bytes({0x41, 0x41, 0x81, 0x80, 0, 0, 0, 1, 0, 0, 0, 0}) + Record(15, Mx(full_name)), none},
      {"two questions",
       Bytes({0x41, 0x41, 0x81, 0x80, 0, 2, 0, 1, 0, 0, 0, 0}) + kQuestion + kQuestion +
           Record(15, Mx(full_name)),
       none},
      {"an error code (NXDOMAIN)", Header(1, 0x83) + kQuestion + Record(15, Mx(full_name)), none},
      {"a query, not a response",
       Bytes({0x41, 0x41, 0x01, 0, 0, 1, 0, 1, 0, 0, 0, 0}) + kQuestion + Record(15, Mx(full_name)),
       none},
      {"empty exchange name (the root)", Header(1) + kQuestion + Record(15, Mx(Bytes({0}))), none},
  };
  // Every answer is parsed against the same query, identifier 0x4141 for q.fr.
  for (const AnswerCase& c : cases) EXPECT_EQ(ParseMxAnswer(c.Answer, kQuery), c.Hosts) << c.Why;
}

// Truncated data, pointer loops and out-of-range lengths must end in an empty list rather than
// reading past the datagram or looping.
TEST(DnsMessage, HostileAnswersEndInNothing) {
  const AnswerCase cases[] = {
      {"header cut short", Header(1).substr(0, 11), {}},
      {"question cut inside a label", Header(1) + kQuestion.substr(0, 3), {}},
      {"question without type and class", Header(1) + kQuestion.substr(0, 6), {}},
      {"record data longer than the datagram",
       (Header(1) + kQuestion + Record(15, Mx(Bytes({2, 'm', 'x', 0})))).substr(0, 38),
       {}},
      {"a pointer to itself", Header(1) + kQuestion + Record(15, Mx(Bytes({0xC0, 36}))), {}},
      {"two pointers to each other",
       Header(1) + kQuestion + Record(15, Bytes({0, 10, 0xC0, 38, 0xC0, 36})),
       {}},
      {"a pointer past the end", Header(1) + kQuestion + Record(15, Mx(Bytes({0xC0, 0xFF}))), {}},
      {"a label past the end of the data",
       Header(1) + kQuestion + Record(15, Mx(Bytes({60, 'm', 'x'}))),
       {}},
      {"reserved label kind 0x40",
       Header(1) + kQuestion + Record(15, Mx(Bytes({0x41, 'm', 0}))),
       {}},
      {"name running past the record into the next bytes",
       Header(1) + kQuestion + Record(15, Mx(Bytes({2, 'm', 'x'}))) + Bytes({0}),
       {}},
      {"characters no host name has",
       Header(1) + kQuestion + Record(15, Mx(Bytes({3, 'a', ' ', '"', 0}))),
       {}},
      {"65535 answers announced, one present",
       Bytes({0x41, 0x41, 0x81, 0x80, 0, 1, 0xFF, 0xFF, 0, 0, 0, 0}) + kQuestion +
           Record(1, Bytes({127, 0, 0, 1})),
       {}},
  };
  for (const AnswerCase& c : cases) EXPECT_EQ(ParseMxAnswer(c.Answer, kQuery), c.Hosts) << c.Why;
}

// Each step adds 66 bytes: a length byte, 63 letters and a two-byte pointer to the next label. The
// five labels alone take 5 × 64 = 320 bytes.
TEST(DnsMessage, NamesLongerThan255BytesAreRefused) {
  // 5 labels of 63 bytes, each after a pointer to the next: 320 bytes.
  std::string data = Bytes({0, 10});
  // Header 12 + question 10 + record header 12 + preference 2 = 36, where the first label begins.
  const int start = 12 + static_cast<int>(kQuestion.size()) + 12 + 2;
  for (int i = 0; i < 5; ++i) {
    data += static_cast<char>(63) + std::string(63, 'a');
    // For i = 0, next is 102, written as bytes 0xC0 and 102.
    const int next = start + (i + 1) * 66;
    data += i < 4 ? Bytes({0xC0 | (next >> 8), next & 0xFF}) : Bytes({0});
  }
  EXPECT_TRUE(ParseMxAnswer(Header(1) + kQuestion + Record(15, data), kQuery).empty());
}

}  // namespace
}  // namespace hv
