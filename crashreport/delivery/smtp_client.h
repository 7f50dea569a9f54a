#pragma once
// CrashSockets: the module's own SMTP client. One connection carries one
// message to one recipient: greeting, HELO or EHLO with AUTH LOGIN, RSET,
// MAIL FROM, RCPT TO, DATA, the message; no QUIT, the connection is simply
// closed. A reply ends at its last line (smtp_reply.h). Every wait has its
// time-out and the whole conversation a bound of its own, so a server that
// stops reading or answering ends the delivery instead of holding it, and
// the report lock, for ever. Every command and reply is kept, in order, as
// the dialogue text that a failure carries.
#include <chrono>
#include <functional>
#include <string>

#include "base/exception.h"
#include "platform/scoped_socket.h"
#include "platform/socket_api.h"

HV_DECLARE_EXCEPTION(ECrashSocketError, hv::Exception);

namespace hv {

// The connection the client speaks over. Each operation returns the
// sockets library's status; the client turns failures into its messages.
class SmtpTransport {
 public:
  virtual ~SmtpTransport() = default;
  virtual sockets::SocketStatus Open() = 0;
  // Gives up with sockets::kTimedOut once `timeout_ms` has passed.
  virtual sockets::SocketStatus Connect(const sockets::Ipv4Address& address, int port,
                                        int timeout_ms) = 0;
  // May send part of the bytes; sockets::kTimedOut when none could go for
  // `timeout_ms`.
  virtual sockets::SocketStatus Send(const char* data, std::size_t count, std::size_t& sent,
                                     int timeout_ms) = 0;
  virtual sockets::SocketStatus WaitReadable(int timeout_ms, bool& readable) = 0;
  // 0 bytes: the server closed the connection.
  virtual sockets::SocketStatus Receive(char* buffer, std::size_t count, std::size_t& received) = 0;
  virtual sockets::SocketStatus Close() = 0;
};

// Over a blocking socket of the sockets library.
class SocketSmtpTransport final : public SmtpTransport {
 public:
  sockets::SocketStatus Open() override;
  sockets::SocketStatus Connect(const sockets::Ipv4Address& address, int port,
                                int timeout_ms) override;
  sockets::SocketStatus Send(const char* data, std::size_t count, std::size_t& sent,
                             int timeout_ms) override;
  sockets::SocketStatus WaitReadable(int timeout_ms, bool& readable) override;
  sockets::SocketStatus Receive(char* buffer, std::size_t count, std::size_t& received) override;
  sockets::SocketStatus Close() override;

 private:
  sockets::ScopedSocket socket_;
};

// RFC 5321 lets a client wait up to 5 minutes for a reply and 10 for the
// one that follows the message; a crash report whose user watches the
// progress window waits less, but still long enough for a slow server that
// checks the message before it answers.
struct SmtpTimings {
  int ConnectTimeoutMs = 30000;
  int ReplyTimeoutMs = 120000;         // a whole reply, from the command sent
  int MessageReplyTimeoutMs = 300000;  // the reply to the message's end
  int SendTimeoutMs = 120000;          // a piece of a command or the message
  int TotalTimeoutMs = 900000;         // the whole conversation
};

// What one connection sends.
struct SmtpEnvelope {
  sockets::Ipv4Address Address;
  int Port = 25;
  std::string User;      // with a user or a password: EHLO and AUTH LOGIN
  std::string Password;  // never written to the dialogue text
  std::string LocalHostName;
  std::string Sender;
  std::string Recipient;
  std::string Message;  // the DATA payload
};

// What the dialogue text keeps of the message itself: a failure's text
// names the message, it does not repeat megabytes of attachments.
inline constexpr std::size_t kDialogueMessageShown = 2048;
// Commands go out in pieces of at most this many bytes.
inline constexpr std::size_t kSmtpSendPiece = 1024;

class TSmtpClient {
 public:
  enum class Stage { kConnecting, kConnected, kSending };
  using StageHandler = std::function<void(Stage)>;
  using PercentHandler = std::function<void(int percent)>;

  explicit TSmtpClient(SmtpTransport& transport, SmtpTimings timings = {});

  void OnStage(StageHandler handler) { on_stage_ = std::move(handler); }
  void OnPercent(PercentHandler handler) { on_percent_ = std::move(handler); }

  // Sends the message; ECrashSocketError with the failure's text otherwise.
  // The connection is closed in both cases.
  void Send(const SmtpEnvelope& envelope);

  const std::string& DialogueText() const noexcept { return dialogue_; }

 private:
  void Converse(const SmtpEnvelope& envelope);
  // Sends a command (with "\r\n" added when missing); `shown` is what the
  // dialogue text records of it.
  void Command(const std::string& command, const std::string& shown, bool message = false);
  void Expect(std::initializer_list<int> codes) { Expect(codes, timings_.ReplyTimeoutMs); }
  void Expect(std::initializer_list<int> codes, int timeout_ms);
  int ReadReply(int timeout_ms);
  // The time an operation may take: its own time-out, or what is left of
  // the conversation's; "Socket timeout." when nothing is left.
  int TimeLeft(int timeout_ms);
  [[noreturn]] void FailSocket(const char* format, const sockets::SocketStatus& status);
  [[noreturn]] void FailWithDialogue(const std::string& reason);
  [[noreturn]] void FailDialogue();

  SmtpTransport& transport_;
  SmtpTimings timings_;
  StageHandler on_stage_;
  PercentHandler on_percent_;
  std::string dialogue_;
  std::string received_;  // bytes the server sent after the last reply
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace hv
