#pragma once
// A blocking TCP connection: input buffer with line and block reads, a write
// buffer sent in one piece, the peer's close noticed, and progress events.
// Every wait lets the message pump serve the window.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/stream.h"
#include "transfer/http/net_channel.h"
#include "transfer/http/net_component.h"
#include "transfer/http/net_managed_buffer.h"

enum TWorkMode { wmRead, wmWrite };
enum TNetMaxLineAction { maException, maSplit };

using TWorkBeginEvent = std::function<void(TNetBaseComponent* ASender, TWorkMode AWorkMode,
                                           std::int64_t AWorkCountMax)>;
using TWorkEvent =
    std::function<void(TNetBaseComponent* ASender, TWorkMode AWorkMode, std::int64_t AWorkCount)>;
using TWorkEndEvent = std::function<void(TNetBaseComponent* ASender, TWorkMode AWorkMode)>;
using TNetNotifyEvent = std::function<void(TNetBaseComponent* ASender)>;

class TNetTCPConnection : public TNetComponent {
 public:
  // A Content-Length may announce anything; memory for a body is taken ahead
  // of its data only up to this size, beyond which it grows as data arrives.
  // A true length never reserves more than its body needs, and the reserved
  // pages are touched only by the data, so the limit only bounds what a
  // lying server ties up. Growing is what costs: under Wine, moving 128 MiB
  // of a body into a larger block added half again to the processor time of
  // a whole 256 MiB download.
  // A 32-bit process keeps its 2 GiB of addresses for the rest of the
  // program.
  static constexpr std::size_t kMaxReadAheadReservation =
      sizeof(void*) == 4 ? std::size_t{128} << 20 : std::size_t{512} << 20;
  // The read count of an until-close read.
  static constexpr std::int64_t kUntilClose = -1;
  // The most a body read takes from the socket in one receive. Under Wine
  // every receive is a round trip to the Wine server, which costs as much as
  // moving tens of kilobytes: a 32768-byte receive halves the throughput.
  // What arrives is still handed on, and reported, in blocks of
  // RecvBufferSize.
  static constexpr std::size_t kBodyReceiveSize = std::size_t{256} << 10;
  // The most an until-close read takes unless told otherwise.
  static constexpr std::int64_t kUntilCloseMaximum = std::numeric_limits<std::int32_t>::max();

  TNetTCPConnection();
  ~TNetTCPConnection() override;

  std::string Host;
  int Port = 0;
  int ReadTimeout = 0;  // ms; 0: no limit
  // When set, a read from the network after this moment raises
  // ENetReadTimeout, and no wait lasts beyond it, whatever its own limit.
  std::optional<std::chrono::steady_clock::time_point> ReadDeadline;
  std::size_t RecvBufferSize = 32768;
  int MaxLineLength = 16384;
  TNetMaxLineAction MaxLineAction = maException;

  TWorkBeginEvent OnWorkBegin;
  TWorkEvent OnWork;
  TWorkEndEvent OnWorkEnd;
  TNetNotifyEvent OnDisconnected;

  // A channel the caller owns, used instead of a socket channel of our own.
  void SetChannel(TNetChannel* channel);
  TNetChannel* Channel() const noexcept { return channel_; }

  void Disconnect();
  bool Connected();
  // Notices a connection the peer has closed; raises ENetConnectionClosed
  // when asked to and nothing (or, with ignore_buffer, anything) is buffered.
  void CheckForDisconnect(bool raise, bool ignore_buffer);
  // A read of at most 1 ms that raises nothing: notices a server's close of a
  // connection left open.
  void CheckForGracefulDisconnect();
  // One receive of at most receive_size bytes (0: RecvBufferSize) into the
  // input buffer: bytes received, 0 when the peer closed, -1 on a time-out
  // without raise_on_timeout. A limit of -1 means ReadTimeout, whose 0 means
  // none. Waits only when no data is there yet.
  int ReadFromNetwork(bool raise_if_disconnected, int timeout_ms, bool raise_on_timeout,
                      std::size_t receive_size = 0);
  // A line without its terminator (and without a CR before an LF); empty when
  // the peer closed in the middle of it, which stays buffered. A maximum of
  // -1 means MaxLineLength, 0 none.
  std::string ReadLn(char terminator = '\n', int timeout_ms = -1, int max_length = -1);
  // Exactly count bytes into the stream, receiving up to receive_size bytes
  // at a time (0: RecvBufferSize); ENetConnectionClosed when the peer closes
  // first.
  void ReadBlock(hv::Stream& stream, std::size_t count, std::size_t receive_size = 0);
  // count bytes, or everything until the peer closes (kUntilClose) but at
  // most until_close_maximum bytes, into the stream within one work bracket.
  void ReadStream(hv::Stream& stream, std::int64_t count,
                  std::int64_t until_close_maximum = kUntilCloseMaximum);

  void Write(std::string_view text);
  void OpenWriteBuffer();
  // Sends everything written since OpenWriteBuffer in one piece.
  void CloseWriteBuffer();

  void BeginWork(TWorkMode mode, std::int64_t maximum);
  void DoWork(TWorkMode mode, std::int64_t count);
  void EndWork(TWorkMode mode);

  TNetManagedBuffer& InputBuffer() noexcept { return input_; }

 protected:
  // Creates our own socket channel when none is set; raises
  // ENetAlreadyConnected when the channel's socket is open.
  TNetChannel& ChannelForConnect();
  // A fresh socket record, an empty input buffer, no peer close noticed.
  void PrepareConnect();

 private:
  struct WorkState {
    int depth = 0;
    std::int64_t maximum = 0;
    std::int64_t total = 0;
  };

  // The limit of the next wait: timeout_ms cut to what is left before the
  // deadline. Raises ENetReadTimeout when the deadline has passed.
  int LimitByDeadline(int timeout_ms) const;
  bool DeadlinePassed() const;
  // True at once when data is there, else waits like WaitUntilReadable.
  bool WaitForData(int timeout_ms);
  bool WaitUntilReadable(int timeout_ms);
  bool WaitSlice(int timeout_ms);
  void SendAll(std::string_view data);
  void FireDisconnected();

  TNetChannel* channel_ = nullptr;
  std::unique_ptr<TNetChannel> owned_channel_;
  TNetManagedBuffer input_;
  bool peer_closed_ = false;
  bool write_buffer_open_ = false;
  std::string write_buffer_;
  WorkState work_[2];
};

class TNetTCPClient : public TNetTCPConnection {
 public:
  // A time-out of -1 or 0 follows the default rule: a timed connect of
  // 120000 ms while the pump is in use, a plain blocking connect otherwise.
  void Connect(int timeout_ms = -1);
};
