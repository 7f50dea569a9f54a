/*
 * Plays a scripted peer: receives walk the pieces in order, one piece possibly over several
 * receives, while connects, waits and sends are counted or recorded.
 */
#include "transfer/http/net_memory_channel.h"

#include <algorithm>
#include <cstring>

void TNetMemoryChannel::Connect(const std::string& host, int port, int) {
  open_ = true;
  ++connects_;
  host_ = host;
  port_ = port;
}

bool TNetMemoryChannel::WaitReadable(int) {
  ++waits_;
  // After the script ends a wait still succeeds unless SilentAtEnd, so the next receive reports
  // the close.
  return next_ < pieces_.size() || !SilentAtEnd;
}

TNetIoResult TNetMemoryChannel::Receive(char* buffer, std::size_t count) {
  largest_receive_ = std::max(largest_receive_, count);
  if (next_ >= pieces_.size()) return TNetIoResult{0, 0};
  const std::string& piece = pieces_[next_];
  const std::size_t n = std::min(count, piece.size() - offset_);
  std::memcpy(buffer, piece.data() + offset_, n);
  offset_ += n;
  if (offset_ == piece.size()) {
    ++next_;
    offset_ = 0;
  }
  return TNetIoResult{n, 0};
}

TNetIoResult TNetMemoryChannel::Send(const char* buffer, std::size_t count) {
  ++send_calls_;
  sent_.append(buffer, count);
  return TNetIoResult{count, 0};
}
