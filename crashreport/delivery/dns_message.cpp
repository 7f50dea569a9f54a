#include "crashreport/delivery/dns_message.h"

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

}  // namespace

std::optional<std::string> BuildMxQuery(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  if (domain.empty() || domain.size() + 2 > kMaxDnsName) return std::nullopt;
  std::string query("\x41\x41\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", kHeaderSize);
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

std::optional<std::string> ParseMxAnswer(std::string_view answer) {
  AnswerReader reader(answer);
  if (!reader.Has(kHeaderSize)) return std::nullopt;
  const std::uint16_t id = reader.Word(0);
  const std::uint16_t flags = reader.Word(2);
  // An answer to our query, a response, without error.
  if (id != kMxQueryId || (flags & 0x8000) == 0 || (flags & 0x000F) != 0) return std::nullopt;
  const std::uint16_t questions = reader.Word(4);
  const std::uint16_t answers = reader.Word(6);
  reader.Skip(kHeaderSize);
  for (std::uint16_t q = 0; q < questions; ++q) {
    if (!reader.SkipName() || !reader.Has(4)) return std::nullopt;
    reader.Skip(4);
  }
  for (std::uint16_t a = 0; a < answers; ++a) {
    std::uint16_t type = 0, klass = 0, length = 0;
    if (!reader.SkipName() || !reader.ReadWord(type) || !reader.ReadWord(klass) || !reader.Has(4)) {
      return std::nullopt;
    }
    reader.Skip(4);  // time to live
    if (!reader.ReadWord(length) || !reader.Has(length)) return std::nullopt;
    const std::size_t data = reader.At();
    reader.Skip(length);
    // Other records (a CNAME on the way) are no exchanger.
    if (type != kTypeMx || klass != kClassIn || length < 3) continue;
    std::string host;
    std::size_t end = 0;
    if (!reader.Name(data + 2, &host, end) || end > data + length) continue;
    if (!host.empty() && IsHostName(host)) return host;
  }
  return std::nullopt;
}

}  // namespace hv
