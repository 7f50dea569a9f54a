#include "crashreport/delivery/smtp_client.h"

#include <algorithm>
#include <cstdio>

#include "crashreport/delivery/base64.h"

namespace hv {
namespace {

std::string WithLineEnd(const std::string& command) {
  return command.size() >= 2 && command.compare(command.size() - 2, 2, "\r\n") == 0
             ? command
             : command + "\r\n";
}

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

sockets::SocketStatus SocketSmtpTransport::Connect(const sockets::Ipv4Address& address, int port) {
  return sockets::ConnectSocket(socket_.get(), address, port);
}

sockets::SocketStatus SocketSmtpTransport::Send(const char* data, std::size_t count,
                                                std::size_t& sent) {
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

int SmtpReplyCode(std::string_view reply) {
  int code = 0;
  std::size_t digits = 0;
  while (digits < reply.size() && digits < 9 && reply[digits] >= '0' && reply[digits] <= '9') {
    code = code * 10 + (reply[digits] - '0');
    ++digits;
  }
  return digits == 0 ? -1 : code;
}

TSmtpClient::TSmtpClient(SmtpTransport& transport, SmtpTimings timings)
    : transport_(transport), timings_(timings) {}

void TSmtpClient::Send(const SmtpEnvelope& envelope) {
  dialogue_.clear();
  try {
    Converse(envelope);
  } catch (...) {
    static_cast<void>(transport_.Close());
    throw;
  }
  const sockets::SocketStatus closed = transport_.Close();
  if (!closed.ok()) FailSocket("Cannot close the socket: \"%s\"", closed);
}

void TSmtpClient::Converse(const SmtpEnvelope& envelope) {
  if (on_stage_) on_stage_(Stage::kConnecting);
  sockets::SocketStatus status = transport_.Open();
  if (!status.ok()) FailSocket("Invalid socket: \"%s\".", status);
  status = transport_.Connect(envelope.Address, envelope.Port);
  if (!status.ok()) FailSocket("Connection error: \"%s\"", status);
  char connected[64];
  std::snprintf(connected, sizeof connected, "Connected to %d.%d.%d.%d port %d\r\n",
                envelope.Address.bytes[0], envelope.Address.bytes[1], envelope.Address.bytes[2],
                envelope.Address.bytes[3], envelope.Port);
  dialogue_ = connected;
  Expect({220});

  if (on_stage_) on_stage_(Stage::kConnected);
  const std::string from = "MAIL FROM:<" + envelope.Sender + ">";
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
  Command(envelope.Message, {}, true);
  Expect({250});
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
    const sockets::SocketStatus status = transport_.Send(line.data() + done, piece, sent);
    if (!status.ok()) FailSocket("Error into \"send\": \"%s\"", status);
    if (sent != piece) FailDialogue();
    done += piece;
    if (message && on_percent_) on_percent_(static_cast<int>(done * 100 / line.size()));
  }
}

std::string TSmtpClient::ReadReply() {
  std::string reply;
  char buffer[1024];
  int wait = timings_.ReplyTimeoutMs;
  const auto first_wait = std::chrono::steady_clock::now();
  while (reply.size() < kMaxSmtpReply) {
    bool readable = false;
    const sockets::SocketStatus status = transport_.WaitReadable(wait, readable);
    if (!status.ok()) FailSocket("Error into \"recv\": \"%s\"", status);
    if (!readable) break;
    std::size_t received = 0;
    const sockets::SocketStatus read =
        transport_.Receive(buffer, std::min(sizeof buffer, kMaxSmtpReply - reply.size()), received);
    if (!read.ok()) FailSocket("Error into \"recv\": \"%s\"", read);
    if (received == 0) break;  // the server closed the connection
    reply.append(buffer, received);
    wait = timings_.ReplyPauseMs;
    // A server that trickles without ever pausing still ends its reply.
    if (std::chrono::steady_clock::now() - first_wait >
        std::chrono::milliseconds(timings_.ReplyTimeoutMs))
      break;
  }
  if (reply.empty()) throw ECrashSocketError("Socket timeout.");
  dialogue_ += reply;
  return reply;
}

void TSmtpClient::Expect(std::initializer_list<int> codes) {
  const int code = SmtpReplyCode(ReadReply());
  if (std::find(codes.begin(), codes.end(), code) == codes.end()) FailDialogue();
}

void TSmtpClient::FailSocket(const char* format, const sockets::SocketStatus& status) {
  // `format` holds one "%s", for the sockets library's text.
  const std::string_view pattern(format);
  const std::size_t at = pattern.find("%s");
  std::string message =
      std::string(pattern.substr(0, at)) + StatusText(status) + std::string(pattern.substr(at + 2));
  if (!dialogue_.empty()) message += "\r\nSocket log:\r\n" + dialogue_;
  throw ECrashSocketError(message);
}

void TSmtpClient::FailDialogue() {
  throw ECrashSocketError(dialogue_);
}

}  // namespace hv
