/*
 * Drives TSmtpClient against ScriptedServer, an in-memory SmtpTransport that answers each finished
 * command with the next canned reply. The tests then check the bytes written, the recorded
 * dialogue, the error text and how often the transport was closed. The server decides a command
 * has ended at its line break, or, after DATA, at the final dot line. That keeps replies lined up
 * with commands even when the client sends in pieces. Running out of canned replies leaves nothing
 * to read, which the client reports as a time-out, so a test can stop a conversation at a chosen
 * step by shortening the script.
 */
#include "crashreport/delivery/smtp_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crashreport/delivery/base64.h"

namespace hv {
namespace {

// A server that answers each command with the next canned reply. Time is
// not simulated: a reply is there at once or never, so a wait for more
// ends in the time-out at once.
class ScriptedServer final : public SmtpTransport {
 public:
  // Replies are handed out in order: the first on a successful Connect, as the greeting, and then
  // one for each finished command.
  explicit ScriptedServer(std::vector<std::string> replies) : replies_(std::move(replies)) {}

  sockets::SocketStatus Open() override { return open_status_; }
  // Only a successful connection queues the greeting; a failing connect_status_ leaves nothing to
  // read and is returned to the client as it stands.
  sockets::SocketStatus Connect(const sockets::Ipv4Address&, int, int) override {
    if (connect_status_.ok()) NextReply();
    return connect_status_;
  }
  // Records the largest piece asked for and accepts at most accepted_ bytes, reporting the rest as
  // unsent so the client must call again with the remainder. command_ gathers the pieces, so a
  // command split over several calls still draws exactly one reply.
  sockets::SocketStatus Send(const char* data, std::size_t count, std::size_t& sent, int) override {
    largest_piece_ = std::max(largest_piece_, count);
    // A server that takes at most `accepted_` bytes a time.
    sent = std::min(count, accepted_);
    wire_.append(data, sent);
    command_.append(data, sent);
    // In the message a line break ends nothing; its final "." line does.
    const bool ended = in_data_ ? command_.ends_with("\r\n.\r\n") : command_.ends_with("\r\n");
    if (ended) {
      // Only the DATA command itself switches to message mode; the message, once ended by its dot
      // line, is not equal to "DATA\r\n", so it switches back.
      in_data_ = command_ == "DATA\r\n";
      command_.clear();
      NextReply();
    }
    return {};
  }
  // Readable only while a reply is pending; with no clock, an exhausted script turns any wait
  // straight into the client's time-out.
  sockets::SocketStatus WaitReadable(int, bool& readable) override {
    readable = !pending_.empty();
    return {};
  }
  // Hands out at most count bytes and keeps the rest for later calls, so a reply longer than the
  // client's buffer arrives over several reads.
  sockets::SocketStatus Receive(char* buffer, std::size_t count, std::size_t& received) override {
    received = std::min(count, pending_.size());
    pending_.copy(buffer, received);
    pending_.erase(0, received);
    return {};
  }
  sockets::SocketStatus Close() override {
    // Counted so tests can check that the connection is closed once, on success and on failure
    // alike.
    ++closes_;
    return {};
  }

  // Public so tests can stage failures and read what went out; left at their defaults, the
  // connection succeeds.
  sockets::SocketStatus open_status_;
  sockets::SocketStatus connect_status_;
  // Every byte accepted by Send, in order, commands and message together.
  std::string wire_;
  std::size_t largest_piece_ = 0;
  // Defaults to the client's own piece size, so a normal send is accepted whole; a test lowers it
  // to force partial sends.
  std::size_t accepted_ = kSmtpSendPiece;
  int closes_ = 0;

 private:
  // Once the script is used up, nothing new is queued, which is how a test stages a server that
  // falls silent.
  void NextReply() {
    if (next_reply_ == replies_.size()) return;
    pending_ = replies_[next_reply_++];
  }

  std::vector<std::string> replies_;
  std::size_t next_reply_ = 0;
  std::string pending_;
  std::string command_;
  // True from the DATA command until the message's final dot line.
  bool in_data_ = false;
};

// The message ends with a dot line but no line break; the tests expect the client to add the final
// CRLF when it sends it.
SmtpEnvelope Envelope() {
  SmtpEnvelope envelope;
  envelope.Address = {{127, 0, 0, 1}};
  envelope.Port = 2525;
  envelope.LocalHostName = "CLINIC-PC";
  envelope.Sender = "crashlog@quorvane.fr";
  envelope.Recipient = "support@quorvane.fr";
  envelope.Message = "Subject: x\r\n\r\nbody\r\n.";
  return envelope;
}

TEST(SmtpClient, WithoutCredentialsSaysHeloAndKeepsTheWholeDialogue) {
  // Seven replies: the greeting, then one each for HELO, RSET, MAIL, RCPT, DATA and the message.
  // With no user set, the client says HELO and sends no AUTH.
  ScriptedServer server({"220 mx ready\r\n", "250 hello\r\n", "250 reset\r\n", "250 sender ok\r\n",
                         "251 will forward\r\n", "354 go ahead\r\n", "250 queued\r\n"});
  TSmtpClient client(server);
  client.Send(Envelope());
  const std::string commands =
      "HELO CLINIC-PC\r\nRSET\r\nMAIL FROM:<crashlog@quorvane.fr>\r\nRCPT "
      "TO:<support@quorvane.fr>\r\nDATA\r\n"
      "Subject: x\r\n\r\nbody\r\n.\r\n";
  // The message "...body\r\n." goes out as "...body\r\n.\r\n": the client adds the closing CRLF.
  EXPECT_EQ(server.wire_, commands) << "no QUIT: the connection is simply closed";
  // The dialogue opens with the connection line, then pairs each command with its reply, message
  // text included.
  EXPECT_EQ(
      client.DialogueText(),
      "Connected to 127.0.0.1 port 2525\r\n220 mx ready\r\nHELO CLINIC-PC\r\n250 "
      "hello\r\nRSET\r\n250 reset\r\n"
      "MAIL FROM:<crashlog@quorvane.fr>\r\n250 sender ok\r\nRCPT TO:<support@quorvane.fr>\r\n"
      "251 will forward\r\nDATA\r\n354 go ahead\r\nSubject: x\r\n\r\nbody\r\n.\r\n250 queued\r\n");
  EXPECT_EQ(server.closes_, 1);
}

TEST(SmtpClient, WithCredentialsLogsInButTheDialogueNeverHoldsThePassword) {
  // With a user set, the client says EHLO, then RSET, then AUTH LOGIN; the two 334 replies prompt
  // for the encoded user name and password, and 235 accepts them.
  ScriptedServer server({"220 ready\r\n", "250-mx\r\n250 AUTH LOGIN\r\n", "250 reset\r\n",
                         "334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n", "235 ok\r\n", "250 ok\r\n",
                         "250 ok\r\n", "354 go\r\n", "250 ok\r\n"});
  SmtpEnvelope envelope = Envelope();
  envelope.User = "clinic";
  // The non-ASCII byte checks that the password is encoded byte for byte as given.
  envelope.Password = "S3cr\xE9t!";
  TSmtpClient client(server);
  client.Send(envelope);
  EXPECT_TRUE(server.wire_.starts_with(
      "EHLO CLINIC-PC\r\nRSET\r\nAUTH LOGIN\r\n" + Base64Encode("clinic") + "\r\n" +
      Base64Encode(envelope.Password) + "\r\nMAIL FROM:<crashlog@quorvane.fr>\r\n"))
      << server.wire_;
  // The password must appear neither in the clear nor encoded, while the encoded user name and the
  // prompt that follows it are still logged; only the password line is kept out.
  EXPECT_EQ(client.DialogueText().find(Base64Encode(envelope.Password)), std::string::npos);
  EXPECT_EQ(client.DialogueText().find(envelope.Password), std::string::npos);
  EXPECT_NE(client.DialogueText().find(Base64Encode("clinic") + "\r\n334 UGFzc3dvcmQ6\r\n"),
            std::string::npos);
}

TEST(SmtpClient, AnUnexpectedCodeFailsWithTheWholeDialogue) {
  // The fifth reply, 550, answers RCPT, so the client stops there and never sends DATA.
  ScriptedServer server(
      {"220 ready\r\n", "250 hello\r\n", "250 reset\r\n", "250 ok\r\n", "550 no such user\r\n"});
  TSmtpClient client(server);
  try {
    client.Send(Envelope());
    FAIL() << "a refused recipient must fail";
  } catch (const ECrashSocketError& error) {
    // For a refused code, the error text is the dialogue itself with no prefix, ending in the
    // command and its refusal.
    EXPECT_EQ(std::string(error.what()), client.DialogueText());
    EXPECT_TRUE(
        client.DialogueText().ends_with("RCPT TO:<support@quorvane.fr>\r\n550 no such user\r\n"));
  }
  // The transport is closed even though Send threw.
  EXPECT_EQ(server.closes_, 1);
}

TEST(SmtpClient, ARefusedPasswordFailsWithoutShowingIt) {
  // The replies take the client through both AUTH LOGIN prompts, and then 535 answers the password
  // line.
  ScriptedServer server({"220 ready\r\n", "250 hello\r\n", "250 reset\r\n", "334 u\r\n",
                         "334 p\r\n", "535 authentication failed\r\n"});
  SmtpEnvelope envelope = Envelope();
  envelope.User = "clinic";
  envelope.Password = "hunter2";
  TSmtpClient client(server);
  try {
    client.Send(envelope);
    FAIL();
  } catch (const ECrashSocketError& error) {
    const std::string message = error.what();
    // The refusal is reported, but the password is not, in either form.
    EXPECT_NE(message.find("535 authentication failed"), std::string::npos);
    EXPECT_EQ(message.find("hunter2"), std::string::npos);
    EXPECT_EQ(message.find(Base64Encode("hunter2")), std::string::npos);
  }
}

TEST(SmtpClient, SilenceFailsWithSocketTimeoutAndTheDialogueSoFar) {
  ScriptedServer server({"220 ready\r\n"});  // and then nothing
  TSmtpClient client(server);
  try {
    client.Send(Envelope());
    FAIL();
  } catch (const ECrashSocketError& error) {
    // A time-out puts "Socket timeout." and a "Socket log:" header before the dialogue, which ends
    // at the HELO that got no answer.
    EXPECT_EQ(std::string(error.what()),
              "Socket timeout.\r\nSocket log:\r\nConnected to 127.0.0.1 port 2525\r\n220 "
              "ready\r\nHELO CLINIC-PC\r\n");
  }
}

// One broken greeting, together with how the client's error text must begin.
struct BrokenReplyCase {
  const char* Why;
  std::string Greeting;
  const char* Failure;  // how the failure's text starts
};

TEST(SmtpClient, AnUnfinishedOrMalformedReplyFailsInsteadOfPassing) {
  // A reply that is cut short (a last line that never comes, or a line with no end) waits and ends
  // in the time-out. Bytes that cannot be a reply, mixed codes, or a 100000-byte line past the
  // parser's limit fail as invalid at once.
  const BrokenReplyCase cases[] = {
      {"the last line never comes", "220-ready\r\n220-still\r\n", "Socket timeout."},
      {"a line never ends", "220 ready", "Socket timeout."},
      {"not a reply", "HTTP/1.1 400 Bad Request\r\n", "Invalid reply: "},
      {"lines of different codes", "220-ready\r\n250 ok\r\n", "Invalid reply: "},
      {"an endless line", "220 " + std::string(100000, 'x'), "Invalid reply: "},
  };
  for (const BrokenReplyCase& c : cases) {
    // The second reply is never used, because the client must send no HELO after a broken
    // greeting.
    ScriptedServer server({c.Greeting, "250 hello\r\n"});
    TSmtpClient client(server);
    try {
      client.Send(Envelope());
      ADD_FAILURE() << c.Why;
    } catch (const ECrashSocketError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.Failure))
          << c.Why << ": " << error.what();
    }
    EXPECT_EQ(server.wire_, "") << c.Why << ": nothing is sent after a broken greeting";
  }
}

TEST(SmtpClient, AMultiLineReplyIsReadToItsLastLine) {
  // The EHLO reply's lines arrive as one: the client must not take its
  // first line for the whole reply and the rest for the next.
  ScriptedServer server({"220 ready\r\n", "250-mx\r\n250-SIZE 100\r\n250 AUTH LOGIN\r\n",
                         "250 reset\r\n", "334 u\r\n", "334 p\r\n", "235 ok\r\n", "250 ok\r\n",
                         "250 ok\r\n", "354 go\r\n", "250 queued\r\n"});
  SmtpEnvelope envelope = Envelope();
  envelope.User = "clinic";
  envelope.Password = "pw";
  TSmtpClient client(server);
  // Reaching "250 queued" shows that every later reply lined up with its command.
  client.Send(envelope);
  EXPECT_TRUE(client.DialogueText().ends_with("250 queued\r\n"));
}

TEST(SmtpClient, AServerThatTakesPartOfEachSendGetsTheRest) {
  ScriptedServer server(
      {"220 a\r\n", "250 b\r\n", "250 c\r\n", "250 d\r\n", "250 e\r\n", "354 f\r\n", "250 g\r\n"});
  // At seven bytes a call, the 3005 bytes of message and final CRLF take 430 calls; the wire shows
  // nothing was lost or repeated.
  server.accepted_ = 7;
  SmtpEnvelope envelope = Envelope();
  envelope.Message = std::string(3000, 'm') + "\r\n.";
  TSmtpClient client(server);
  client.Send(envelope);
  EXPECT_TRUE(server.wire_.ends_with("DATA\r\n" + envelope.Message + "\r\n"));
}

TEST(SmtpClient, ConnectFailureCarriesTheSocketText) {
  ScriptedServer server({});
  // A failed connect queues no greeting; the error text starts with the connection error and a
  // quoted socket text.
  server.connect_status_.error = 10061;
  TSmtpClient client(server);
  try {
    client.Send(Envelope());
    FAIL();
  } catch (const ECrashSocketError& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("Connection error: \"")) << error.what();
  }
}

TEST(SmtpClient, SendsInPiecesOfAtMost1024BytesAndFollowsTheProgress) {
  ScriptedServer server(
      {"220 a\r\n", "250 b\r\n", "250 c\r\n", "250 d\r\n", "250 e\r\n", "354 f\r\n", "250 g\r\n"});
  SmtpEnvelope envelope = Envelope();
  // The message is longer than a piece, so at least one Send call asks for a full kSmtpSendPiece,
  // and largest_piece_ shows that none asks for more.
  envelope.Message = std::string(5000, 'm') + "\r\n.";
  TSmtpClient client(server);
  std::vector<int> percents;
  // Percentages are collected as reported; they must start at 0, end at 100 and never go down.
  client.OnPercent([&](int percent) { percents.push_back(percent); });
  client.Send(envelope);
  EXPECT_EQ(server.largest_piece_, kSmtpSendPiece);
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_LT(client.DialogueText().size(), 5000u) << "the dialogue names the message, not all of it";
}

}  // namespace
}  // namespace hv
