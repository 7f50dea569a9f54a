// The SMTP client over real sockets against a scripted Python server
// (scripted_smtp_peer.py): what a server that splits lines loosely
// receives of a body, and servers that stop answering or reading.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "crashreport/delivery/mail_message.h"
#include "crashreport/delivery/smtp_client.h"
#include "crashreport/delivery/smtp_delivery.h"
#include "platform/scoped_socket.h"
#include "tests/crashreport/delivery/loopback_dns_server.h"
#include "tests/crashreport/fixture_file.h"
#include "tests/support/scratch_folder.h"

// Passed to posix_spawn so the peer inherits this process's environment.
extern char** environ;

namespace hv {
namespace {

// The peer's process, stopped when the object goes.
class ScriptedSmtpPeer {
 public:
  // Spawns python3 on the peer script with the mode and, if given, the file to write the received
  // message to. The child's standard output is sent into a pipe, and this side closes the pipe's
  // write end.
  ScriptedSmtpPeer(const std::string& mode, const std::string& output = {}) {
    int pipe_ends[2] = {-1, -1};
    EXPECT_EQ(::pipe(pipe_ends), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    // The child has no use for the read end, and keeping it open there could hold the pipe open.
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    const std::string script = HV_SCRIPTED_SMTP_PEER;
    std::string python = "/usr/bin/python3";
    std::vector<char*> arguments = {python.data(), const_cast<char*>(script.c_str()),
                                    const_cast<char*>(mode.c_str())};
    if (!output.empty()) arguments.push_back(const_cast<char*>(output.c_str()));
    arguments.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, python.c_str(), &actions, nullptr, arguments.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    // Its first line is its port: reading it waits for the peer to listen.
    std::FILE* said = ::fdopen(pipe_ends[0], "r");
    char line[32] = {};
    // If the peer exits before printing, the closed write end gives end of file, fgets returns
    // null, and the zeroed line makes the port 0.
    EXPECT_NE(std::fgets(line, sizeof line, said), nullptr) << "the peer did not start";
    std::fclose(said);
    port_ = std::atoi(line);
  }
  // Stops and reaps the peer, so each case gets a fresh process and leaves no child behind.
  ~ScriptedSmtpPeer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // Copies would signal and wait for the same process twice.
  ScriptedSmtpPeer(const ScriptedSmtpPeer&) = delete;
  ScriptedSmtpPeer& operator=(const ScriptedSmtpPeer&) = delete;

  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// The same envelope as the in-memory tests, aimed at the peer's port on the loopback address.
SmtpEnvelope EnvelopeTo(const ScriptedSmtpPeer& peer, std::string message) {
  SmtpEnvelope envelope;
  envelope.Address = {{127, 0, 0, 1}};
  envelope.Port = peer.Port();
  envelope.LocalHostName = "CLINIC-PC";
  envelope.Sender = "crashlog@quorvane.fr";
  envelope.Recipient = "support@quorvane.fr";
  envelope.Message = std::move(message);
  return envelope;
}

struct BodyCase {
  const char* Why;
  std::string Body;
  std::string Received;  // the body as the server has it
};

TEST(SmtpPeer, EveryLineBreakOfTheBodyArrivesAsCrLfAndNoDotEndsTheDataEarly) {
  // Bodies mix lone CR, lone LF, CR LF and lines starting with dots; Received is what the peer
  // writes out. For example, "one\n.\ntwo" must arrive as "one\r\n.\r\ntwo", with the dot line
  // intact rather than ending the data.
  const BodyCase cases[] = {
      {"CR LF before a dot line", "one\r\n.\r\ntwo", "one\r\n.\r\ntwo"},
      {"lone LF before a dot line", "one\n.\ntwo", "one\r\n.\r\ntwo"},
      {"lone CR before a dot line", "one\r.\rtwo", "one\r\n.\r\ntwo"},
      {"lone CR before a dotted word", "one\r.two", "one\r\n.two"},
      {"the body starts with a dot", ".\r\nafter", ".\r\nafter"},
      {"a line of two dots", "a\n..\nb", "a\r\n..\r\nb"},
      {"CR then CR LF: two line breaks", "a\r\r\n.b", "a\r\n\r\n.b"},
      {"LF CR: two line breaks", "a\n\r.", "a\r\n\r\n."},
      {"the body ends with a lone CR", "end\r", "end\r\n"},
  };
  // Held for the whole loop, so the socket library stays in use while every case runs.
  const sockets::SocketLibraryUse library;
  for (const BodyCase& c : cases) {
    testing::ScratchFolder folder("hvsmtppeer");
    const std::string received = folder.File("message.eml");
    // A new scratch folder and a new peer for each case, so the file holds only that case's
    // message.
    ScriptedSmtpPeer peer("accept", received);
    MailMessageInput input;
    input.Body = c.Body;
    SocketSmtpTransport transport;
    TSmtpClient client(transport);
    try {
      client.Send(EnvelopeTo(peer, BuildMailMessage(input)));
    } catch (const ECrashSocketError& error) {
      ADD_FAILURE() << c.Why << ": " << error.what();
      // Skips the file check, which would only repeat the failure.
      continue;
    }
    // The body is the last part of the built message: it follows its 7bit header and a blank line,
    // and is followed by CRLF and the closing boundary.
    const std::string expected = "Content-Transfer-Encoding: 7bit\r\n\r\n" + c.Received + "\r\n--" +
                                 kMimeBoundary + "--\r\n";
    const std::string message = testing::FileText(received);
    EXPECT_TRUE(message.ends_with(expected)) << c.Why << ":\n" << message;
  }
}

struct StuckCase {
  const char* Why;
  const char* Mode;
  SmtpTimings Timings;
  const char* Failure;  // how the failure's text starts
  const char* Step;     // the last line of the dialogue before the failure
};

// reply_ms fills both the second and third fields of SmtpTimings; only the connect, send and
// whole-conversation bounds vary on their own.
SmtpTimings Quick(int connect_ms, int reply_ms, int send_ms, int total_ms) {
  return {connect_ms, reply_ms, reply_ms, send_ms, total_ms};
}

TEST(SmtpPeer, AServerThatStopsAnsweringOrReadingEndsTheDeliveryWithItsReason) {
  // Each case makes one bound short and the others far longer, so that bound is what ends the
  // delivery: 300 ms to connect, to get a reply or to send, or a total of 300 or 1500 ms. The
  // peer's mode chooses where it stalls. An empty Failure accepts any text, leaving only the step
  // reached to be checked.
  const StuckCase cases[] = {
      {"no connection ever", "full-backlog", Quick(300, 60000, 60000, 600000),
       "Connection error: \"", "Socket error # 10060"},
      {"no greeting ever", "silent", Quick(10000, 300, 60000, 600000), "Socket timeout.",
       "Connected to 127.0.0.1"},
      {"no greeting within the whole conversation's bound", "silent",
       Quick(10000, 600000, 60000, 300), "Socket timeout.", "Connected to 127.0.0.1"},
      {"no reading after DATA", "stop-reading", Quick(10000, 60000, 300, 600000),
       "Error into \"send\": \"", "354 go ahead"},
      {"no reading after DATA within the whole conversation's bound", "stop-reading",
       Quick(10000, 60000, 600000, 1500), "", "354 go ahead"},
  };
  const sockets::SocketLibraryUse library;
  // More than the peer's receive window and this side's send buffer hold.
  const std::string message = std::string(64 << 20, 'm') + "\r\n.";
  for (const StuckCase& c : cases) {
    // A fresh peer for each case; its destructor stops it before the next case starts.
    ScriptedSmtpPeer peer(c.Mode);
    SocketSmtpTransport transport;
    TSmtpClient client(transport, c.Timings);
    try {
      client.Send(EnvelopeTo(peer, message));
      ADD_FAILURE() << c.Why << ": the delivery cannot succeed";
    } catch (const ECrashSocketError& error) {
      const std::string text = error.what();
      EXPECT_TRUE(text.starts_with(c.Failure)) << c.Why << ": " << text.substr(0, 300);
      EXPECT_NE(text.find(c.Step), std::string::npos) << c.Why << ": " << text.substr(0, 300);
    }
  }
}

// SendSmtpMessage needs a progress sink; this one ignores every step and percentage.
class NoProgress final : public SmtpProgress {
 public:
  void Step(DeliveryStep) override {}
  void Percent(int) override {}
};

TEST(SmtpPeer, AnExchangerThatCannotBeReachedHandsOverToTheNextByPreference) {
  const sockets::SocketLibraryUse library;
  testing::ScratchFolder folder("hvsmtpmx");
  ScriptedSmtpPeer peer("accept", folder.File("message.eml"));
  // The preferred exchanger, 127.0.0.2, has nothing on the peer's port.
  testing::LoopbackDnsServer dns([](const std::string& query) {
    return testing::AnswerWith(query, {{20, "127.0.0.1."}, {10, "127.0.0.2."}});
  });
  MailMessageInput input;
  input.Body = "by the backup";
  SmtpJob job;
  job.Host = "quorvane.fr";
  // With DirectToExchanger set, the test expects the exchangers listed by the loopback DNS server
  // to be tried in preference order.
  job.DirectToExchanger = true;
  job.Envelope = EnvelopeTo(peer, BuildMailMessage(input));
  NoProgress progress;
  // Success, together with the body found in the peer's file, shows the delivery reached the peer
  // after the first exchanger could not be reached.
  const SendOutcome outcome = SendSmtpMessage(job, {dns.Server()}, progress);
  EXPECT_TRUE(outcome.ok()) << outcome.Failure();
  EXPECT_NE(testing::FileText(folder.File("message.eml")).find("by the backup"), std::string::npos);
}

}  // namespace
}  // namespace hv
