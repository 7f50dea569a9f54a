// The connection layer over a peer played from memory: line and block reads,
// the peer's close, progress events, the write buffer and the pump.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/memory_stream.h"
#include "tests/http/http_test_support.h"
#include "transfer/http/net_exceptions.h"
#include "transfer/http/net_memory_channel.h"
#include "transfer/http/net_message_pump.h"
#include "transfer/http/net_stack.h"
#include "transfer/http/net_tcp_connection.h"

namespace {

// Bundles a memory peer, a client and an event recorder. channel is declared before client, so it
// is built before the client points at it and destroyed after it.
class Connection {
 public:
  // The recorder is attached before Connect, so events from the first read are recorded. Each
  // piece is what the channel hands over in one receive.
  explicit Connection(std::vector<std::string> pieces) : channel(std::move(pieces)) {
    client.SetChannel(&channel);
    events.Attach(client);
    client.Connect();
  }

  TNetMemoryChannel channel;
  TNetTCPClient client;
  hv::test::WorkEvents events;
};

// Line(n) counts the CR but not the LF: Line(16384) is 16383 'l', CR, LF, and ReadLn returns the
// 16383 characters.
std::string Line(std::size_t length_with_cr) {
  return std::string(length_with_cr - 1, 'l') + "\r\n";
}

// The limit is 16384 bytes counting the CR. One character more raises ENetLineTooLong, and so do
// 16385 bytes with no terminator.
TEST(ConnectionReadLn, AcceptsTheLongestLineAndRefusesOneMore) {
  Connection accepted({Line(16384)});
  EXPECT_EQ(accepted.client.ReadLn(), std::string(16383, 'l'));

  Connection refused({Line(16385)});
  EXPECT_THROW(refused.client.ReadLn(), ENetLineTooLong);

  Connection no_terminator({std::string(16385, 'l')});
  EXPECT_THROW(no_terminator.client.ReadLn(), ENetLineTooLong);
}

// With maSplit an overlong line is cut, not refused: 16390 = 16384 + 6, so the first read returns
// 16384 bytes and the second the remaining 6.
TEST(ConnectionReadLn, SplitModeReturnsTheFirstBytesAsALine) {
  Connection split({std::string(16390, 'a') + "\n"});
  split.client.MaxLineAction = maSplit;
  EXPECT_EQ(split.client.ReadLn(), std::string(16384, 'a'));
  EXPECT_EQ(split.client.ReadLn(), std::string(6, 'a'));
}

// Only a CR just before the LF is removed: "a\rb\r\n" keeps its inner CR and "\r\r\n" gives "\r".
// With ';' as terminator, "z" is found in the following piece.
TEST(ConnectionReadLn, RemovesOnlyTheCarriageReturnBeforeTheLineFeed) {
  Connection c({"a\rb\r\n", "\r\r\n", "x;y;", "z;"});
  EXPECT_EQ(c.client.ReadLn(), "a\rb");
  EXPECT_EQ(c.client.ReadLn(), "\r");
  EXPECT_EQ(c.client.ReadLn(';'), "x");
  EXPECT_EQ(c.client.ReadLn(';'), "y");
  EXPECT_EQ(c.client.ReadLn(';'), "z");
}

// When the peer closes mid-line, the fragment stays in the input buffer and ReadLn returns an
// empty line instead of it. The client already reports itself disconnected, and the next read
// raises.
TEST(ConnectionReadLn, PeerClosingMidLineGivesAnEmptyLineThenRaises) {
  Connection c({"complete\r\npart"});
  EXPECT_EQ(c.client.ReadLn(), "complete");
  EXPECT_EQ(c.client.ReadLn(), "");
  EXPECT_EQ(c.client.InputBuffer().View(), "part");
  EXPECT_FALSE(c.client.Connected()) << "buffered bytes do not keep a closed connection alive";
  EXPECT_THROW(c.client.ReadLn(), ENetConnectionClosed);
}

// With nothing left buffered, the first read after the close raises at once, with no empty line
// first.
TEST(ConnectionReadLn, PeerClosingAfterACompleteLineRaisesAtOnce) {
  Connection c({"only\r\n"});
  EXPECT_EQ(c.client.ReadLn(), "only");
  EXPECT_THROW(c.client.ReadLn(), ENetConnectionClosed);
}

// A deadline already past makes ReadLn raise before "buffered" is returned. Resetting the optional
// deadline lets the same line come back, so that read lost nothing.
TEST(ConnectionReadLn, APassedDeadlineEndsEveryReadFromTheNetwork) {
  Connection c({"buffered\r\n", "never read\r\n"});
  c.client.ReadDeadline = std::chrono::steady_clock::now() - std::chrono::milliseconds(1);
  EXPECT_THROW(c.client.ReadLn(), ENetReadTimeout) << "whatever the peer would send";
  c.client.ReadDeadline.reset();
  EXPECT_EQ(c.client.ReadLn(), "buffered");
}

// About 60 000 bytes of numbered lines, several times the 16384-byte line limit, pass through the
// input buffer.
TEST(ConnectionReadLn, LinesAcrossTheBufferCompactionStayIntact) {
  std::string text;
  for (int i = 0; i < 6000; ++i) text += "line " + std::to_string(i) + "\r\n";
  // Pieces of odd sizes, so lines straddle receives and compactions.
  std::vector<std::string> pieces;
  // 7919-byte pieces put their boundaries at shifting offsets inside lines; substr shortens the
  // last piece to what is left.
  for (std::size_t at = 0; at < text.size(); at += 7919) pieces.push_back(text.substr(at, 7919));
  Connection c(pieces);
  // ASSERT stops at the first bad line instead of reporting thousands.
  for (int i = 0; i < 6000; ++i) ASSERT_EQ(c.client.ReadLn(), "line " + std::to_string(i));
}

// In until-close mode begin reports 0. Each full 32768-byte block gives a work event with the
// running total, and the trailing 3 bytes (65539 = 2 * 32768 + 3) reach the stream without one.
TEST(ConnectionReadStream, UntilCloseReportsFullBlocksOnly) {
  Connection c({std::string(32768, 'a'), std::string(32768, 'b'), "xyz"});
  hv::MemoryStream stream;
  c.client.ReadStream(stream, TNetTCPConnection::kUntilClose);
  EXPECT_EQ(stream.Size(), 65539);
  EXPECT_EQ(stream.View().substr(65536), "xyz");
  EXPECT_EQ(c.events.lines,
            (std::vector<std::string>{"begin 0", "work 32768", "work 65536", "end"}));
}

// A body already buffered behind the header line is handed over as one work 100, and the bytes
// after it stay buffered.
TEST(ConnectionReadStream, KnownLengthAlreadyBufferedIsOneEvent) {
  Connection c({"header\r\n" + std::string(100, 'd') + "next"});
  EXPECT_EQ(c.client.ReadLn(), "header");
  hv::MemoryStream stream;
  c.client.ReadStream(stream, 100);
  EXPECT_EQ(stream.View(), std::string(100, 'd'));
  EXPECT_EQ(c.events.lines, (std::vector<std::string>{"begin 100", "work 100", "end"}));
  EXPECT_EQ(c.client.InputBuffer().View(), "next");
}

// 10 + 40000 + 50000 = 90010. Capacity equal to the length shows one reservation from the
// announced length, and only the last work total and the end are checked.
TEST(ConnectionReadStream, KnownLengthTakesItsMemoryOnceAndReportsEachBlock) {
  Connection c({std::string(10, 'a'), std::string(40000, 'b'), std::string(50000, 'c')});
  hv::MemoryStream stream;
  c.client.ReadStream(stream, 90010);
  EXPECT_EQ(stream.Size(), 90010);
  EXPECT_EQ(stream.Capacity(), 90010u) << "sized once, never regrown";
  EXPECT_EQ(c.events.lines.front(), "begin 90010");
  EXPECT_EQ(c.events.lines[c.events.lines.size() - 2], "work 90010");
  EXPECT_EQ(c.events.lines.back(), "end");
}

// 32768 + 100 bytes arrive, but only the complete block is written; the 100-byte rest is dropped,
// and the end event still closes the bracket.
TEST(ConnectionReadStream, KnownLengthCutShortRaisesAndKeepsTheCompleteBlocks) {
  Connection c({std::string(32768, 'a'), std::string(100, 'b')});
  hv::MemoryStream stream;
  EXPECT_THROW(c.client.ReadStream(stream, 100000), ENetConnectionClosed);
  EXPECT_EQ(stream.Size(), 32768);
  EXPECT_EQ(c.events.lines.back(), "end") << "the bracket closes on failure too";
}

// Announcing 2000000000 bytes reserves at most kMaxReadAheadReservation, and 1000 bytes, under one
// block, write nothing.
TEST(ConnectionReadStream, AnnouncedLengthReservesOnlyUpToTheLimit) {
  Connection c({std::string(1000, 'h')});
  hv::MemoryStream stream;
  EXPECT_THROW(c.client.ReadStream(stream, 2000000000), ENetConnectionClosed);
  EXPECT_LE(stream.Capacity(), TNetTCPConnection::kMaxReadAheadReservation);
  EXPECT_EQ(stream.Size(), 0) << "no complete block arrived";
}

// The work lines of a body whose blocks end at the given totals.
std::vector<std::string> WorkLines(std::int64_t maximum, const std::vector<std::int64_t>& totals,
                                   bool end = true) {
  std::vector<std::string> lines{"begin " + std::to_string(maximum)};
  for (const std::int64_t total : totals) lines.push_back("work " + std::to_string(total));
  if (end) lines.push_back("end");
  return lines;
}

// BlockEnds(32768, 294912, 32768) gives the nine totals 32768 to 9 * 32768 = 294912.
std::vector<std::int64_t> BlockEnds(std::int64_t first, std::int64_t last, std::int64_t step) {
  std::vector<std::int64_t> ends;
  for (std::int64_t total = first; total <= last; total += step) ends.push_back(total);
  return ends;
}

// With a known length the 300000 - 294912 = 5088-byte remainder still gets its own work event.
// Receives are sized kBodyReceiveSize, and the channel never waits while bytes are there.
TEST(ConnectionReadStream, ABodyTakenInLargeReceivesIsStillHandedOnAndReportedPerBlock) {
  Connection c({std::string(300000, 'b')});
  hv::MemoryStream stream;
  c.client.ReadStream(stream, 300000);
  EXPECT_EQ(stream.View(), std::string(300000, 'b'));
  std::vector<std::int64_t> totals = BlockEnds(32768, 294912, 32768);
  totals.push_back(300000);
  EXPECT_EQ(c.events.lines, WorkLines(300000, totals));
  EXPECT_EQ(c.channel.LargestReceive(), TNetTCPConnection::kBodyReceiveSize);
  EXPECT_EQ(c.channel.Waits(), 0) << "no wait while data is there";
}

// The same body read until close leaves the remainder unreported.
TEST(ConnectionReadStream, UntilCloseInLargeReceivesReportsFullBlocksOnly) {
  Connection c({std::string(300000, 'u')});
  hv::MemoryStream stream;
  c.client.ReadStream(stream, TNetTCPConnection::kUntilClose);
  EXPECT_EQ(stream.View(), std::string(300000, 'u'));
  EXPECT_EQ(c.events.lines, WorkLines(0, BlockEnds(32768, 294912, 32768)))
      << "the last 5088 bytes reach the stream unreported";
  EXPECT_EQ(c.channel.Waits(), 1) << "only for the close";
}

// Receives for a known length stop at the body's end, so the status line that follows is still in
// the channel and the next ReadLn takes it whole.
TEST(ConnectionReadStream, ALargeReceiveNeverTakesWhatFollowsTheBody) {
  Connection c({std::string(100000, 'b') + "HTTP/1.1 200 OK\r\n"});
  hv::MemoryStream stream;
  c.client.ReadStream(stream, 100000);
  EXPECT_EQ(stream.View(), std::string(100000, 'b'));
  EXPECT_EQ(c.client.InputBuffer().Size(), 0u) << "the receives stopped at the body's end";
  EXPECT_EQ(c.client.ReadLn(), "HTTP/1.1 200 OK") << "what follows is read next, whole";
}

// Of 100000 bytes, only three full blocks (98304) are kept and the last 1696 are dropped.
TEST(ConnectionReadStream, ALargeReceiveCutShortKeepsOnlyTheCompleteBlocks) {
  Connection c({std::string(100000, 'b')});
  hv::MemoryStream stream;
  EXPECT_THROW(c.client.ReadStream(stream, 200000), ENetConnectionClosed);
  EXPECT_EQ(stream.View(), std::string(98304, 'b'));
  EXPECT_EQ(c.events.lines, WorkLines(200000, {32768, 65536, 98304}));
}

// Writes between OpenWriteBuffer and CloseWriteBuffer collect into one send, and the empty write
// adds nothing. Buffered writes open no write bracket, so no progress events are recorded.
TEST(ConnectionWrite, TheWriteBufferGoesOutInOneSend) {
  Connection c({});
  c.client.OpenWriteBuffer();
  c.client.Write("GET / HTTP/1.1\r\n");
  c.client.Write("Host: h\r\n");
  c.client.Write("");
  c.client.Write("\r\n");
  EXPECT_EQ(c.channel.SendCalls(), 0);
  c.client.CloseWriteBuffer();
  EXPECT_EQ(c.channel.SendCalls(), 1);
  EXPECT_EQ(c.channel.Sent(), "GET / HTTP/1.1\r\nHost: h\r\n\r\n");
  EXPECT_TRUE(c.events.lines.empty()) << "no write bracket is open";
}

// Disconnect fires OnDisconnected exactly once, and any later Write raises.
TEST(ConnectionWrite, WritingToAClosedConnectionRaises) {
  Connection c({});
  int disconnected = 0;
  c.client.OnDisconnected = [&](TNetBaseComponent*) { ++disconnected; };
  c.client.Disconnect();
  EXPECT_EQ(disconnected, 1);
  EXPECT_FALSE(c.client.Connected());
  EXPECT_THROW(c.client.Write("x"), ENetConnectionClosed);
}

// Each live TNetTCPClient and TNetMemoryChannel counts as one component. Comparing with before
// keeps components that other tests left alive out of the count.
TEST(SocketStack, LivesAsLongAsANetworkComponent) {
  const int before = TNetStack::ComponentCount();
  {
    TNetTCPClient client;
    TNetMemoryChannel channel;
    EXPECT_EQ(TNetStack::ComponentCount(), before + 2);
  }
  EXPECT_EQ(TNetStack::ComponentCount(), before);
}

TEST(ConnectionConnect, ASecondConnectWhileOpenRaises) {
  Connection c({});
  EXPECT_THROW(c.client.Connect(), ENetAlreadyConnected);
}

// SilentAtEnd keeps the peer open but sending nothing. A 2000 ms ReadTimeout in 250 ms idle slices
// gives 8 calls to ProcessPendingMessages and none to HandleOneMessage. window is declared before
// pump, so it outlives it.
TEST(MessagePump, ASilentPeerIsWaitedForInSlicesThatServeTheWindow) {
  hv::test::CountingProcessor window;
  TNetMessagePump pump;
  Connection c({"HTTP/1.1 200 OK\r\n"});
  c.channel.SilentAtEnd = true;
  c.client.ReadTimeout = 2000;
  EXPECT_EQ(c.client.ReadLn(), "HTTP/1.1 200 OK");
  EXPECT_THROW(c.client.ReadLn(), ENetReadTimeout);
  EXPECT_EQ(window.all, 2000 / 250) << "one pass per idle slice of 250 ms";
  EXPECT_EQ(window.one, 0);
}

// With ApplicationHasPriority off, each 100 ms slice of the 1000 ms timeout handles one message:
// 10 calls, and no full passes.
TEST(MessagePump, WithoutApplicationPriorityHandlesOneMessagePerSlice) {
  hv::test::CountingProcessor window;
  TNetMessagePump pump;
  pump.ApplicationHasPriority = false;
  pump.IdleTimeOut = 100;
  Connection c({});
  c.channel.SilentAtEnd = true;
  c.client.ReadTimeout = 1000;
  EXPECT_THROW(c.client.ReadLn(), ENetReadTimeout);
  EXPECT_EQ(window.one, 10);
  EXPECT_EQ(window.all, 0);
}

// The latest pump built is the one in use, and only on this thread. Deactivating it does not hand
// the role back to first, so Run serves the window only while second is active and only in the
// last form.
TEST(MessagePump, OnlyTheMainThreadAndTheLastActivePumpServeTheWindow) {
  hv::test::CountingProcessor window;
  {
    TNetMessagePump first;
    TNetMessagePump second;
    EXPECT_EQ(TNetMessagePump::InUse(), &second);
    std::thread other([] { EXPECT_EQ(TNetMessagePump::InUse(), nullptr); });
    other.join();
    second.Active = false;
    EXPECT_EQ(TNetMessagePump::InUse(), nullptr);
    TNetMessagePump::Run(true);
    EXPECT_EQ(window.all, 0);
    second.Active = true;
    TNetMessagePump::Run(false);
    EXPECT_EQ(window.all, 0) << "busy waits leave the window alone";
    TNetMessagePump::Run(false, true);
    EXPECT_EQ(window.all, 1);
  }
  EXPECT_EQ(TNetMessagePump::InUse(), nullptr) << "destroying the pump in use leaves none";
}

}  // namespace
