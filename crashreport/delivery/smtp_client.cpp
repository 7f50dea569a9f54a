/*
 * Carries one mail message over one SMTP connection and turns each failure into ECrashSocketError.
 * Send sets one deadline for the whole conversation, and Converse then runs the commands in order.
 * Each command goes out through Command and is answered through Expect, which reads one reply with
 * ReadReply and checks its code. Every wait is bounded by TimeLeft, and the dialogue text that
 * grows along the way becomes the failure's message.
 */
#include "crashreport/delivery/smtp_client.h"

#include <algorithm>
#include <cstdio>

#include "crashreport/delivery/base64.h"
#include "crashreport/delivery/smtp_reply.h"

namespace hv {
namespace {

// A command that already ends in CRLF goes out unchanged, while "RSET" becomes "RSET\r\n".
std::string WithLineEnd(const std::string& command) {
  return command.size() >= 2 && command.compare(command.size() - 2, 2, "\r\n") == 0
             ? command
             : command + "\r\n";
}

// A named function means the sockets library lacks it. Otherwise the text is the library's text
// for the error, or "Socket error # " and the number when that text is empty.
std::string StatusText(const sockets::SocketStatus& status) {
  if (status.function != nullptr)
    return std::string("The function ") + status.function + " is missing.";
  std::string text = sockets::SocketErrorText(status.error);
  if (text.empty()) text = "Socket error # " + std::to_string(status.error);
  return text;
}

}  // namespace

sockets::SocketStatus SocketSmtpTransport::Open() {
  return sockets::OpenStreamSocket(*socket_.receive());
}

sockets::SocketStatus SocketSmtpTransport::Connect(const sockets::Ipv4Address& address, int port,
                                                   int timeout_ms) {
  return sockets::ConnectSocketWithin(socket_.get(), address, port, timeout_ms);
}

sockets::SocketStatus SocketSmtpTransport::Send(const char* data, std::size_t count,
                                                std::size_t& sent, int timeout_ms) {
  // The send time-out is set again before every piece, because what TimeLeft allows shrinks as the
  // conversation goes on.
  const sockets::SocketStatus limited = sockets::SetSendTimeout(socket_.get(), timeout_ms);
  if (!limited.ok()) return limited;
  return sockets::SendBytes(socket_.get(), data, count, sent);
}

sockets::SocketStatus SocketSmtpTransport::WaitReadable(int timeout_ms, bool& readable) {
  return sockets::WaitReadable(socket_.get(), timeout_ms, readable);
}

sockets::SocketStatus SocketSmtpTransport::Receive(char* buffer, std::size_t count,
                                                   std::size_t& received) {
  return sockets::ReceiveBytes(socket_.get(), buffer, count, received);
}

sockets::SocketStatus SocketSmtpTransport::Close() {
  socket_.reset();
  return {};
}

TSmtpClient::TSmtpClient(SmtpTransport& transport, SmtpTimings timings)
    : transport_(transport), timings_(timings) {}

void TSmtpClient::Send(const SmtpEnvelope& envelope) {
  dialogue_.clear();
  received_.clear();
  // This is the one deadline for the whole conversation, and TimeLeft measures every later wait
  // against it.
  deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timings_.TotalTimeoutMs);
  try {
    Converse(envelope);
  } catch (...) {
    static_cast<void>(transport_.Close());
    throw;
  }
  const sockets::SocketStatus closed = transport_.Close();
  // A close that fails after the message was accepted still makes Send throw.
  if (!closed.ok()) FailSocket("Cannot close the socket: \"%s\"", closed);
}

void TSmtpClient::Converse(const SmtpEnvelope& envelope) {
  if (on_stage_) on_stage_(Stage::kConnecting);
  sockets::SocketStatus status = transport_.Open();
  if (!status.ok()) FailSocket("Invalid socket: \"%s\".", status);
  status = transport_.Connect(envelope.Address, envelope.Port, TimeLeft(timings_.ConnectTimeoutMs));
  if (!status.ok()) FailSocket("Connection error: \"%s\"", status);
  char connected[64];
  std::snprintf(connected, sizeof connected, "Connected to %d.%d.%d.%d port %d\r\n",
                envelope.Address.bytes[0], envelope.Address.bytes[1], envelope.Address.bytes[2],
                envelope.Address.bytes[3], envelope.Port);
  dialogue_ = connected;
  Expect({220});

  if (on_stage_) on_stage_(Stage::kConnected);
  const std::string from = "MAIL FROM:<" + envelope.Sender + ">";
  // A user or a password alone is enough to switch to EHLO and AUTH LOGIN, with each credential
  // sent as Base64 after a 334 prompt.
  if (!envelope.User.empty() || !envelope.Password.empty()) {
    Command("EHLO " + envelope.LocalHostName, {});
    Expect({250});
    Command("RSET", {});
    Expect({250});
    Command("AUTH LOGIN", {});
    Expect({334});
    Command(Base64Encode(envelope.User), {});
    Expect({334});
    // The password's Base64 is the password: the dialogue text, which
    // failures show and log, never holds it.
    Command(Base64Encode(envelope.Password), "(password hidden)\r\n");
    Expect({235});
  } else {
    Command("HELO " + envelope.LocalHostName, {});
    Expect({250});
    Command("RSET", {});
    Expect({250});
  }
  Command(from, {});
  Expect({250});

  if (on_stage_) on_stage_(Stage::kSending);
  Command("RCPT TO:<" + envelope.Recipient + ">", {});
  Expect({250, 251});
  Command("DATA", {});
  Expect({354});
  // Because this is sent as a message, the dialogue keeps only its start and progress is reported
  // in percent.
  Command(envelope.Message, {}, true);
  Expect({250}, timings_.MessageReplyTimeoutMs);
}

void TSmtpClient::Command(const std::string& command, const std::string& shown, bool message) {
  const std::string line = WithLineEnd(command);
  if (!shown.empty()) {
    dialogue_ += shown;
  } else if (message && line.size() > kDialogueMessageShown) {
    dialogue_.append(line, 0, kDialogueMessageShown);
    dialogue_ += "\r\n[... " + std::to_string(line.size() - kDialogueMessageShown) +
                 " more bytes of the message]\r\n";
  } else {
    dialogue_ += line;
  }
  std::size_t done = 0;
  if (message && on_percent_) on_percent_(0);
  while (done < line.size()) {
    const std::size_t piece = std::min(kSmtpSendPiece, line.size() - done);
    std::size_t sent = 0;
    const sockets::SocketStatus status =
        transport_.Send(line.data() + done, piece, sent, TimeLeft(timings_.SendTimeoutMs));
    if (!status.ok()) FailSocket("Error into \"send\": \"%s\"", status);
    // A send that reports no bytes, or more bytes than the piece held, would stall or overrun the
    // loop, so it ends the conversation with the dialogue so far.
    if (sent == 0 || sent > piece) FailDialogue();
    done += sent;
    // Percent is integer division of bytes sent by the line's length, so it rises from 0 to 100.
    if (message && on_percent_) on_percent_(static_cast<int>(done * 100 / line.size()));
  }
}

int TSmtpClient::ReadReply(int timeout_ms) {
  SmtpReplyParser reply;
  const auto reply_deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // What the server sent early counts first.
  received_.erase(0, reply.Feed(received_));
  char buffer[1024];
  while (reply.Status() == SmtpReplyParser::State::kIncomplete) {
    // A server that trickles its reply byte by byte is timed out as well.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          reply_deadline - std::chrono::steady_clock::now())
                          .count();
    bool readable = false;
    // Once the reply's own time is spent, readable stays false and the wait ends as a time-out;
    // TimeLeft throws instead when the conversation's time is spent.
    if (left > 0) {
      const sockets::SocketStatus status =
          transport_.WaitReadable(TimeLeft(static_cast<int>(left)), readable);
      if (!status.ok()) FailSocket("Error into \"recv\": \"%s\"", status);
    }
    if (!readable) {
      // The partial reply joins the dialogue so that the failure shows what arrived.
      dialogue_ += reply.Text();
      FailWithDialogue("Socket timeout.");
    }
    std::size_t received = 0;
    const sockets::SocketStatus read = transport_.Receive(buffer, sizeof buffer, received);
    if (!read.ok()) FailSocket("Error into \"recv\": \"%s\"", read);
    if (received == 0) {
      dialogue_ += reply.Text();
      FailWithDialogue("The server closed the connection.");
    }
    const std::string_view bytes(buffer, received);
    // Feed returns how many bytes this reply used, and the rest, the start of a later reply, waits
    // in received_.
    received_.assign(bytes.substr(reply.Feed(bytes)));
  }
  dialogue_ += reply.Text();
  if (reply.Status() == SmtpReplyParser::State::kMalformed)
    FailWithDialogue(std::string("Invalid reply: ") + reply.Fault() + ".");
  return reply.Code();
}

void TSmtpClient::Expect(std::initializer_list<int> codes, int timeout_ms) {
  const int code = ReadReply(timeout_ms);
  // An unexpected code fails with the dialogue alone, which ends with the server's reply.
  if (std::find(codes.begin(), codes.end(), code) == codes.end()) FailDialogue();
}

int TSmtpClient::TimeLeft(int timeout_ms) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline_ - std::chrono::steady_clock::now())
                        .count();
  if (left <= 0) FailWithDialogue("Socket timeout.");
  // With 1000 ms of the conversation left and a 30000 ms time-out, the operation gets 1000 ms;
  // when nothing is left, the line above throws.
  return static_cast<int>(std::min<std::int64_t>(left, timeout_ms));
}

void TSmtpClient::FailSocket(const char* format, const sockets::SocketStatus& status) {
  // `format` holds one "%s", for the sockets library's text.
  const std::string_view pattern(format);
  const std::size_t at = pattern.find("%s");
  std::string message =
      std::string(pattern.substr(0, at)) + StatusText(status) + std::string(pattern.substr(at + 2));
  // The dialogue so far follows under "Socket log:" so that a failure shows where the conversation
  // stopped.
  if (!dialogue_.empty()) message += "\r\nSocket log:\r\n" + dialogue_;
  throw ECrashSocketError(message);
}

void TSmtpClient::FailWithDialogue(const std::string& reason) {
  throw ECrashSocketError(dialogue_.empty() ? reason : reason + "\r\nSocket log:\r\n" + dialogue_);
}

void TSmtpClient::FailDialogue() {
  throw ECrashSocketError(dialogue_);
}

}  // namespace hv
