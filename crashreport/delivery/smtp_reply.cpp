#include "crashreport/delivery/smtp_reply.h"

namespace hv {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// "2yz" to "5yz": the only reply codes there are.
int LineCode(std::string_view line) {
  if (line.size() < 3 || line[0] < '2' || line[0] > '5' || !IsDigit(line[1]) || !IsDigit(line[2]))
    return -1;
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

}  // namespace

std::size_t SmtpReplyParser::Feed(std::string_view bytes) {
  std::size_t used = 0;
  while (used < bytes.size() && state_ == State::kIncomplete) {
    const char c = bytes[used++];
    text_ += c;
    if (c == '\n') {
      // A bare line feed ends a line as well: some servers send no CR.
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      EndLine();
    } else if (line_.size() > kMaxSmtpReplyLine) {
      // One byte more than the limit may still be the line break's CR.
      Refuse("a reply line too long");
    } else {
      line_ += c;
    }
  }
  return used;
}

void SmtpReplyParser::EndLine() {
  if (line_.size() > kMaxSmtpReplyLine) return Refuse("a reply line too long");
  const int code = LineCode(line_);
  const char separator = line_.size() > 3 ? line_[3] : ' ';
  if (code < 0) return Refuse("a reply line without a reply code");
  if (lines_ > 0 && code != code_) return Refuse("a reply whose lines have different codes");
  if (separator != ' ' && separator != '-') return Refuse("a reply code without its separator");
  code_ = code;
  line_.clear();
  if (separator == ' ') {
    state_ = State::kComplete;
  } else if (++lines_ == kMaxSmtpReplyLines) {
    Refuse("a reply of too many lines");
  }
}

void SmtpReplyParser::Refuse(const char* fault) {
  state_ = State::kMalformed;
  fault_ = fault;
}

}  // namespace hv
