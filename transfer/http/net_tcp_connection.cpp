/*
 * Runs a blocking TCP connection over a channel it either owns or borrows. Reads fill the managed
 * input buffer, from which ReadLn and ReadBlock take lines and blocks, and every removal reports
 * read progress through DoWork. Waits go through WaitForData, which cuts them into slices so the
 * message pump can serve the window and keeps them within ReadDeadline. Writes go straight to
 * SendAll or collect in a write buffer until CloseWriteBuffer. peer_closed_ records a close
 * noticed during a read or send, and CheckForDisconnect turns it into a closed socket, a
 * disconnect event and, when asked, ENetConnectionClosed.
 */
#include "transfer/http/net_tcp_connection.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <new>

#include "base/memory_stream.h"
#include "platform/socket_api.h"
#include "transfer/http/net_exceptions.h"
#include "transfer/http/net_message_pump.h"
#include "transfer/http/net_socket_channel.h"

namespace {

constexpr int kConnectTimeoutWithPumpMs = 120000;

}  // namespace

TNetTCPConnection::TNetTCPConnection() {
  // Every removal from the input buffer counts as read work; DoWork ignores it unless a read
  // bracket is open, so a ReadLn outside ReadStream reports nothing.
  input_.OnRemove = [this](std::size_t count) { DoWork(wmRead, static_cast<std::int64_t>(count)); };
}

TNetTCPConnection::~TNetTCPConnection() {
  // Only closes the socket; a borrowed channel stays with its owner, and an owned one is freed
  // with owned_channel_.
  if (channel_ != nullptr) channel_->CloseSocket();
}

void TNetTCPConnection::SetChannel(TNetChannel* channel) {
  // The owned channel, if any, is freed here; channel_ is reassigned right after, so it does not
  // keep pointing at it.
  owned_channel_.reset();
  channel_ = channel;
}

void TNetTCPConnection::FireDisconnected() {
  if (OnDisconnected) OnDisconnected(this);
}

void TNetTCPConnection::Disconnect() {
  if (channel_ != nullptr) {
    // Marks the close so later CheckForDisconnect calls treat the connection as gone while the
    // channel remains.
    peer_closed_ = true;
    channel_->CloseSocket();
  }
  // An owned channel is discarded, and the next connect creates a fresh one; a borrowed one stays
  // set so it can be reconnected.
  if (owned_channel_) {
    owned_channel_.reset();
    channel_ = nullptr;
  }
  FireDisconnected();
}

void TNetTCPConnection::CheckForDisconnect(bool raise, bool ignore_buffer) {
  bool disconnected = false;
  if (peer_closed_ || channel_ == nullptr) {
    // The socket is closed and the disconnect fired only while it is still open, so repeated
    // checks report a close once.
    if (channel_ != nullptr && channel_->SocketOpen()) {
      channel_->CloseSocket();
      FireDisconnected();
    }
    disconnected = channel_ != nullptr;
  } else {
    disconnected = !channel_->SocketOpen();
  }
  // Buffered bytes delay the raise so callers can still consume them; ignore_buffer raises
  // regardless. E.g. peer closed with 10 bytes buffered: CheckForDisconnect(true, false) returns
  // quietly.
  if (disconnected && raise && (input_.Size() == 0 || ignore_buffer)) throw ENetConnectionClosed();
}

bool TNetTCPConnection::Connected() {
  // Checking first lets a noticed close shut the socket, so SocketOpen below reflects it.
  CheckForDisconnect(false, false);
  return channel_ != nullptr && channel_->SocketOpen();
}

void TNetTCPConnection::CheckForGracefulDisconnect() {
  try {
    // A 1 ms wait that raises neither when disconnected nor on a time-out; a close seen here sets
    // peer_closed_ and closes the socket through CheckForDisconnect.
    ReadFromNetwork(false, 1, false);
  } catch (const ENetSocketError&) {
    // A connection the server reset counts as closed; the next request
    // opens a new one.
    channel_->CloseSocket();
  }
}

bool TNetTCPConnection::WaitSlice(int timeout_ms) {
  const bool readable = channel_->WaitReadable(timeout_ms);
  // The pump is told the wait was idle only when nothing became readable, so with OnlyWhenIdle the
  // window is served only after slices that timed out.
  TNetMessagePump::Run(!readable);
  return readable;
}

bool TNetTCPConnection::WaitUntilReadable(int timeout_ms) {
  if (channel_ == nullptr || !channel_->SocketOpen()) throw ENetConnectionClosed();
  const TNetMessagePump* pump = TNetMessagePump::InUse();
  if (pump == nullptr) return WaitSlice(timeout_ms);
  // Every wait is cut into slices after which the window is served.
  const int slice = std::max(pump->IdleTimeOut, 1);
  // A negative limit waits without end, one slice at a time.
  if (timeout_ms < 0) {
    while (!WaitSlice(slice)) {
    }
    return true;
  }
  // E.g. 600 ms with slice 250: two 250 ms slices, then a final 100 ms wait.
  while (timeout_ms > slice) {
    if (WaitSlice(slice)) return true;
    timeout_ms -= slice;
  }
  return WaitSlice(timeout_ms);
}

bool TNetTCPConnection::WaitForData(int timeout_ms) {
  if (channel_ != nullptr && channel_->DataWaiting()) {
    // The wait would have ended at once; the pump gets the pass it would
    // have had after it, which does nothing unless told to serve the window
    // while data keeps arriving.
    TNetMessagePump::Run(false);
    return true;
  }
  return WaitUntilReadable(timeout_ms);
}

bool TNetTCPConnection::DeadlinePassed() const {
  return ReadDeadline && std::chrono::steady_clock::now() >= *ReadDeadline;
}

int TNetTCPConnection::LimitByDeadline(int timeout_ms) const {
  if (!ReadDeadline) return timeout_ms;
  if (DeadlinePassed()) throw ENetReadTimeout();
  // Rounded up and kept between 1 and INT_MAX, so a sub-millisecond remainder still yields a
  // positive limit.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*ReadDeadline -
                                                                 std::chrono::steady_clock::now());
  const int left_ms = static_cast<int>(std::min<std::int64_t>(
      std::max<std::int64_t>(left.count(), 1), std::numeric_limits<int>::max()));
  // A negative limit becomes the time left; otherwise the smaller wins, e.g. 5000 with 1200 ms
  // left gives 1200.
  return timeout_ms < 0 ? left_ms : std::min(timeout_ms, left_ms);
}

int TNetTCPConnection::ReadFromNetwork(bool raise_if_disconnected, int timeout_ms,
                                       bool raise_on_timeout, std::size_t receive_size) {
  if (receive_size == 0) receive_size = RecvBufferSize;
  // -1 takes ReadTimeout, and a resulting 0 means no limit, passed on as -1.
  if (timeout_ms == -1) timeout_ms = ReadTimeout;
  if (timeout_ms == 0) timeout_ms = -1;
  CheckForDisconnect(raise_if_disconnected, false);
  if (!Connected()) {
    if (raise_if_disconnected) throw ENetNotConnected();
    return 0;
  }
  std::size_t received = 0;
  do {
    // LimitByDeadline raises on its own once the deadline passed; a timed-out wait also raises
    // when the deadline passed meanwhile.
    if (!WaitForData(LimitByDeadline(timeout_ms))) {
      if (raise_on_timeout || DeadlinePassed()) throw ENetReadTimeout();
      return -1;
    }
    // Room for a full receive_size is made before the receive, which may fill only part of it;
    // only the filled part is committed.
    char* room = input_.PrepareAppend(receive_size);
    const TNetIoResult result = channel_->Receive(room, receive_size);
    received = result.bytes;
    // A shutdown or abort ends the connection: with nothing buffered it raises, otherwise it
    // counts as a close so the buffered bytes can still be read.
    if (result.error == hv::sockets::kShutdown || result.error == hv::sockets::kConnectionAborted) {
      channel_->CloseSocket();
      if (input_.Size() == 0) throw ENetSocketError(result.error);
      received = 0;
    } else if (result.error != 0) {
      throw ENetSocketError(result.error);
    }
    // Zero bytes means the peer closed; the check after it closes the socket and raises when asked
    // and nothing is buffered.
    if (received == 0) {
      peer_closed_ = true;
    } else {
      input_.CommitAppend(received);
    }
    CheckForDisconnect(raise_if_disconnected, false);
  } while (received == 0 && Connected());
  return static_cast<int>(received);
}

std::string TNetTCPConnection::ReadLn(char terminator, int timeout_ms, int max_length) {
  // A maximum of 0 turns every length check below off.
  if (max_length < 0) max_length = MaxLineLength;
  const auto maximum = static_cast<std::size_t>(max_length);
  // maSplit hands out the first maximum bytes as a line of their own, without any terminator, and
  // leaves the rest buffered.
  auto too_long = [&]() -> std::string {
    if (MaxLineAction == maException) throw ENetLineTooLong();
    std::string line(input_.View().substr(0, maximum));
    input_.Remove(maximum);
    return line;
  };
  // Each search resumes where the last stopped, so bytes already scanned are not searched again
  // after more arrive.
  std::size_t searched = 0;
  for (;;) {
    const std::string_view buffered = input_.View();
    const std::size_t found = buffered.find(terminator, searched);
    if (found != std::string_view::npos) {
      // E.g. maximum 4: a terminator at index 5 makes the line too long, one at index 4 is
      // accepted.
      if (maximum > 0 && found > maximum) return too_long();
      std::string line(buffered.substr(0, found));
      input_.Remove(found + 1);
      if (terminator == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    searched = buffered.size();
    // Without a terminator, more than maximum buffered bytes already make the line too long, so
    // waiting for more is pointless.
    if (maximum > 0 && buffered.size() > maximum) return too_long();
    // A close noticed on an earlier call raises here; a close during this call returns the empty
    // string below, leaving the partial line buffered.
    CheckForDisconnect(true, true);
    if (ReadFromNetwork(true, timeout_ms, timeout_ms == -1) == 0) return std::string();
  }
}

void TNetTCPConnection::ReadBlock(hv::Stream& stream, std::size_t count, std::size_t receive_size) {
  // The check raises ENetConnectionClosed when the peer closed before count bytes arrived, even
  // with a partial block buffered.
  while (input_.Size() < count) {
    ReadFromNetwork(true, -1, true, receive_size);
    CheckForDisconnect(true, true);
  }
  // Written straight from the buffer before Remove, which reports the count as read work.
  stream.WriteBuffer(input_.View().data(), count);
  input_.Remove(count);
}

void TNetTCPConnection::ReadStream(hv::Stream& stream, std::int64_t count,
                                   std::int64_t until_close_maximum) {
  const bool until_close = count == kUntilClose;
  if (!until_close) {
    // Memory streams take their final size at once, so a large body is never
    // copied while it grows; the pages are touched once, by the data.
    if (auto* memory = dynamic_cast<hv::MemoryStream*>(&stream)) {
      // E.g. a 2 GiB count in a 64-bit build reserves Position plus 512 MiB.
      const auto ahead = static_cast<std::size_t>(
          std::min<std::uint64_t>(static_cast<std::uint64_t>(count), kMaxReadAheadReservation));
      try {
        memory->Reserve(static_cast<std::size_t>(stream.Position()) + ahead);
      } catch (const std::bad_alloc&) {
        // No block that large is free (a 32-bit process's address space is
        // easily cut up): the body grows as its data arrives, as an
        // until-close body does.
      }
    }
  }
  BeginWork(wmRead, until_close ? 0 : count);
  // Runs on success and on failure: closes the work bracket and cuts off any reserved tail past
  // the data written.
  auto finish = [&] {
    EndWork(wmRead);
    const std::int64_t position = stream.Position();
    if (stream.Size() > position) stream.SetSize(position);
  };
  try {
    // E.g. count 100000 with 20000 already buffered: those go at once, leaving 80000.
    std::int64_t remaining = until_close ? until_close_maximum : count;
    if (input_.Size() > 0) {
      const auto n = static_cast<std::size_t>(
          std::min<std::int64_t>(remaining, static_cast<std::int64_t>(input_.Size())));
      stream.WriteBuffer(input_.View().data(), n);
      input_.Remove(n);
      remaining -= static_cast<std::int64_t>(n);
    }
    // Fixed once: with RecvBufferSize 32768 and 80000 remaining, blocks are 32768, 32768 and
    // 14464.
    const std::int64_t block =
        std::min<std::int64_t>(remaining, static_cast<std::int64_t>(RecvBufferSize));
    while (remaining > 0 && Connected()) {
      const auto n = static_cast<std::size_t>(std::min(remaining, block));
      // One receive brings several blocks; it takes no more than what the
      // body still lacks (or one RecvBufferSize, as any read may).
      const std::int64_t lacking = remaining - static_cast<std::int64_t>(input_.Size());
      // E.g. 80000 lacking asks one receive for 80000; 1 MiB lacking is capped at 256 KiB, and a
      // small lack still asks RecvBufferSize.
      const auto receive_size = static_cast<std::size_t>(
          std::max<std::int64_t>(static_cast<std::int64_t>(RecvBufferSize),
                                 std::min(lacking, static_cast<std::int64_t>(kBodyReceiveSize))));
      try {
        ReadBlock(stream, n, receive_size);
        remaining -= static_cast<std::int64_t>(n);
      } catch (const ENetConnectionClosed&) {
        // A fixed-count read that ends early is an error.
        if (!until_close) throw;
        // The last, partial block of an until-close read.
        stream.WriteBuffer(input_.View().data(), input_.Size());
        input_.Clear();
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TNetTCPConnection::Write(std::string_view text) {
  if (text.empty()) return;
  // A noticed close raises even with unread input, since nothing more can be sent.
  CheckForDisconnect(true, true);
  if (!Connected()) throw ENetNotConnected();
  if (write_buffer_open_) {
    write_buffer_.append(text);
  } else {
    SendAll(text);
  }
}

void TNetTCPConnection::OpenWriteBuffer() {
  write_buffer_open_ = true;
  write_buffer_.clear();
}

void TNetTCPConnection::CloseWriteBuffer() {
  // The buffer is dropped also when sending fails.
  const std::string pending = std::move(write_buffer_);
  // A moved-from string is valid but unspecified, so it is cleared explicitly.
  write_buffer_.clear();
  write_buffer_open_ = false;
  SendAll(pending);
}

void TNetTCPConnection::SendAll(std::string_view data) {
  while (!data.empty()) {
    const TNetIoResult result = channel_->Send(data.data(), data.size());
    // The window is served after every send call, not only between waits.
    TNetMessagePump::Run(false);
    if (result.error != 0) {
      // These errors mean the connection is gone, so the socket is closed before raising.
      if (result.error == hv::sockets::kShutdown ||
          result.error == hv::sockets::kConnectionAborted ||
          result.error == hv::sockets::kConnectionReset) {
        channel_->CloseSocket();
      }
      throw ENetSocketError(result.error);
    }
    // A send of zero bytes marks the peer closed; the check closes the socket and raises
    // ENetConnectionClosed when nothing is buffered.
    if (result.bytes == 0) {
      peer_closed_ = true;
      CheckForDisconnect(true, false);
      continue;
    }
    DoWork(wmWrite, static_cast<std::int64_t>(result.bytes));
    data.remove_prefix(result.bytes);
  }
}

void TNetTCPConnection::BeginWork(TWorkMode mode, std::int64_t maximum) {
  WorkState& state = work_[mode];
  // Brackets nest: only the outermost BeginWork resets the totals and fires OnWorkBegin, and only
  // the matching outermost EndWork fires OnWorkEnd.
  if (++state.depth == 1) {
    state.maximum = maximum;
    state.total = 0;
    if (OnWorkBegin) OnWorkBegin(this, mode, maximum);
  }
}

void TNetTCPConnection::DoWork(TWorkMode mode, std::int64_t count) {
  WorkState& state = work_[mode];
  if (state.depth < 1) return;
  // OnWork gets the running sum, e.g. blocks of 32768 report 32768, then 65536.
  state.total += count;
  if (OnWork) OnWork(this, mode, state.total);
}

void TNetTCPConnection::EndWork(TWorkMode mode) {
  WorkState& state = work_[mode];
  if (state.depth == 1 && OnWorkEnd) OnWorkEnd(this, mode);
  --state.depth;
}

TNetChannel& TNetTCPConnection::ChannelForConnect() {
  // A borrowed channel whose socket is closed is reused; only a missing channel gets a socket
  // channel of our own.
  if (channel_ != nullptr && channel_->SocketOpen()) throw ENetAlreadyConnected();
  if (channel_ == nullptr) {
    owned_channel_ = std::make_unique<TNetSocketChannel>();
    channel_ = owned_channel_.get();
  }
  return *channel_;
}

void TNetTCPConnection::PrepareConnect() {
  // Old input and a stale close flag must not carry over into the new connection.
  channel_->Open();
  input_.Clear();
  peer_closed_ = false;
}

void TNetTCPClient::Connect(int timeout_ms) {
  TNetChannel& channel = ChannelForConnect();
  PrepareConnect();
  // Any other value, including another negative one, is passed on as it is.
  if (timeout_ms == -1 || timeout_ms == 0) {
    timeout_ms = TNetMessagePump::InUse() != nullptr ? kConnectTimeoutWithPumpMs : 0;
  }
  // The channel closes its socket on any failure of the connect.
  channel.Connect(Host, Port, timeout_ms);
}
