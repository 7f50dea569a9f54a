// An SMTP server, or whoever answers on its port, may send anything: the
// reply reader must end every input as a complete reply, a malformed one or
// one that waits for more, take no byte past a reply's end, stay within its
// bounds, and read the same bytes the same way however the network cuts
// them. The first byte chooses the piece size of the second reading.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crashreport/delivery/smtp_reply.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::size_t FeedInPieces(hv::SmtpReplyParser& parser, std::string_view bytes, std::size_t piece) {
  std::size_t used = 0;
  while (used < bytes.size() && parser.Status() == hv::SmtpReplyParser::State::kIncomplete) {
    const std::string_view next = bytes.substr(used, piece);
    const std::size_t taken = parser.Feed(next);
    Check(taken <= next.size());
    used += taken;
    if (taken < next.size()) break;
  }
  return used;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 16 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  hv::SmtpReplyParser whole;
  const std::size_t used = whole.Feed(bytes);
  Check(used <= bytes.size());
  Check(whole.Text() == bytes.substr(0, used));
  // Bounded: no reply grows past its lines' limits.
  Check(used <= (hv::kMaxSmtpReplyLine + 2) * hv::kMaxSmtpReplyLines);
  switch (whole.Status()) {
    case hv::SmtpReplyParser::State::kIncomplete: Check(used == bytes.size()); break;
    case hv::SmtpReplyParser::State::kComplete:
      Check(whole.Code() >= 200 && whole.Code() <= 599);
      Check(bytes[used - 1] == '\n');
      break;
    case hv::SmtpReplyParser::State::kMalformed: Check(*whole.Fault() != '\0'); break;
  }
  Check(whole.Feed(bytes.substr(used)) == 0);

  hv::SmtpReplyParser pieces;
  Check(FeedInPieces(pieces, bytes, piece) == used);
  Check(pieces.Status() == whole.Status());
  Check(pieces.Text() == whole.Text());
  if (whole.Status() == hv::SmtpReplyParser::State::kComplete) Check(pieces.Code() == whole.Code());
  return 0;
}
