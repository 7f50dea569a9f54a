#include "crashreport/delivery/dns_message.h"

#include <algorithm>

namespace hv {
namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr std::uint16_t kTypeMx = 15;
constexpr std::uint16_t kClassIn = 1;

// Reads a DNS answer from the front; every read is checked against its end.
class AnswerReader {
 public:
  explicit AnswerReader(std::string_view data) : data_(data) {}

  bool Has(std::size_t count) const { return at_ <= data_.size() && data_.size() - at_ >= count; }
  std::size_t At() const { return at_; }
  void Skip(std::size_t count) { at_ += count; }

  std::uint16_t Word(std::size_t at) const {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data_[at]) << 8 |
                                      static_cast<unsigned char>(data_[at + 1]));
  }
  bool ReadWord(std::uint16_t& value) {
    if (!Has(2)) return false;
    value = Word(at_);
    at_ += 2;
    return true;
  }

  // Reads the (possibly compressed) name at `at` into `name`, dotted;
  // `end` receives where the name ends in place (after its first pointer or
  // its zero byte). False on any name that runs past the data, loops, or
  // grows too long.
  bool Name(std::size_t at, std::string* name, std::size_t& end) const {
    std::size_t length = 0;
    int pointers = 0;
    bool jumped = false;
    while (true) {
      if (at >= data_.size()) return false;
      const auto label = static_cast<unsigned char>(data_[at]);
      if (label == 0) {
        if (!jumped) end = at + 1;
        return true;
      }
      if ((label & 0xC0) == 0xC0) {
        if (at + 1 >= data_.size() || ++pointers > kMaxDnsPointers) return false;
        if (!jumped) end = at + 2;
        jumped = true;
        at = Word(at) & 0x3FFFu;
        continue;
      }
      if ((label & 0xC0) != 0) return false;  // the reserved label kinds
      if (at + 1 + label > data_.size()) return false;
      length += label + 1u;
      if (length > kMaxDnsName) return false;
      if (name != nullptr) {
        if (!name->empty()) *name += '.';
        name->append(data_.substr(at + 1, label));
      }
      at += 1u + label;
    }
  }

  bool SkipName() {
    std::size_t end = 0;
    if (!Name(at_, nullptr, end)) return false;
    at_ = end;
    return true;
  }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
};

// What a host name may hold; anything else is no exchanger to connect to.
bool IsHostName(std::string_view name) {
  for (const char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

char LowerCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// DNS compares names without regard to case, and some servers answer in
// another case than asked.
bool SameQuestion(std::string_view answer, std::string_view query) {
  return answer.size() == query.size() &&
         std::equal(answer.begin(), answer.end(), query.begin(),
                    [](char a, char q) { return LowerCase(a) == LowerCase(q); });
}

struct Exchanger {
  std::uint16_t Preference;
  std::string Host;
};

}  // namespace

std::optional<std::string> BuildMxQuery(std::string_view domain, std::uint16_t id) {
  if (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  if (domain.empty() || domain.size() + 2 > kMaxDnsName) return std::nullopt;
  std::string query("\x00\x00\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", kHeaderSize);
  query[0] = static_cast<char>(id >> 8);
  query[1] = static_cast<char>(id & 0xFF);
  std::size_t start = 0;
  while (start <= domain.size()) {
    std::size_t dot = domain.find('.', start);
    if (dot == std::string_view::npos) dot = domain.size();
    const std::size_t length = dot - start;
    if (length == 0 || length > 63) return std::nullopt;
    query += static_cast<char>(length);
    query.append(domain.substr(start, length));
    start = dot + 1;
  }
  query.append("\x00\x00\x0F\x00\x01", 5);  // end of name, type MX, class IN
  return query;
}

bool AnswersQuery(std::string_view answer, std::string_view query) {
  if (query.size() <= kHeaderSize || answer.size() < query.size()) return false;
  const AnswerReader header(answer);
  // A response with our identifier and our one question, however its
  // letters are cased.
  return header.Word(0) == AnswerReader(query).Word(0) && (header.Word(2) & 0x8000) != 0 &&
         header.Word(4) == 1 &&
         SameQuestion(answer.substr(kHeaderSize, query.size() - kHeaderSize),
                      query.substr(kHeaderSize));
}

std::vector<std::string> ParseMxAnswer(std::string_view answer, std::string_view query) {
  if (!AnswersQuery(answer, query)) return {};
  AnswerReader reader(answer);
  if ((reader.Word(2) & 0x000F) != 0) return {};  // an error
  const std::uint16_t answers = reader.Word(6);
  reader.Skip(query.size());
  std::vector<Exchanger> exchangers;
  for (std::uint16_t a = 0; a < answers; ++a) {
    std::uint16_t type = 0, klass = 0, length = 0;
    if (!reader.SkipName() || !reader.ReadWord(type) || !reader.ReadWord(klass) || !reader.Has(4))
      return {};
    reader.Skip(4);  // time to live
    if (!reader.ReadWord(length) || !reader.Has(length)) return {};
    const std::size_t data = reader.At();
    reader.Skip(length);
    // Other records (a CNAME on the way) are no exchanger.
    if (type != kTypeMx || klass != kClassIn || length < 3) continue;
    std::string host;
    std::size_t end = 0;
    if (!reader.Name(data + 2, &host, end) || end > data + length) continue;
    if (!host.empty() && IsHostName(host)) exchangers.push_back({reader.Word(data), host});
  }
  std::stable_sort(
      exchangers.begin(), exchangers.end(),
      [](const Exchanger& a, const Exchanger& b) { return a.Preference < b.Preference; });
  std::vector<std::string> hosts;
  for (Exchanger& exchanger : exchangers) hosts.push_back(std::move(exchanger.Host));
  return hosts;
}

}  // namespace hv
