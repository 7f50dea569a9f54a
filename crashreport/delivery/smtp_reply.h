#pragma once
// One SMTP reply read from the bytes the server sends: lines "250-text"
// continue it, the line "250 text" (or a bare "250") ends it, and every
// line carries the same code. The server may send anything, so a reply
// that breaks these rules, a line too long or too many lines end the
// reading as malformed instead of waiting or reading on.
#include <cstddef>
#include <string>
#include <string_view>

namespace hv {

// A reply line holds at most 512 bytes with its line break; servers that
// write longer text lines still fit, a line that never ends does not.
inline constexpr std::size_t kMaxSmtpReplyLine = 2048;
// An EHLO reply lists some twenty extensions; a reply that goes on and on
// is no reply.
inline constexpr std::size_t kMaxSmtpReplyLines = 128;

class SmtpReplyParser {
 public:
  enum class State { kIncomplete, kComplete, kMalformed };

  // Takes the server's next bytes and returns how many belong to this
  // reply: the rest, after its last line, start the next one. Takes none
  // once the reply is complete or malformed.
  std::size_t Feed(std::string_view bytes);

  State Status() const noexcept { return state_; }
  // The reply's code (from 200 to 599), once complete.
  int Code() const noexcept { return code_; }
  // The bytes taken, line breaks included: what the dialogue text shows.
  const std::string& Text() const noexcept { return text_; }
  // Why a malformed reply is refused.
  const char* Fault() const noexcept { return fault_; }

 private:
  void EndLine();
  void Refuse(const char* fault);

  State state_ = State::kIncomplete;
  int code_ = 0;
  std::string text_;
  std::string line_;  // the current line, without its line break
  std::size_t lines_ = 0;
  const char* fault_ = "";
};

}  // namespace hv
